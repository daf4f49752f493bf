// Snapping, splitting, form-loss regions and the 1d_nwk writers: the worked example of a creek cut
// at chainages 150 and 300 with a connector, the meeting rules, line names and form losses, an
// FLC square digitised from different corners in both directions, and the network layers
// written as MIF and as shapefile and read back by ogrinfo.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "core/text.h"
#include "network/egc_build.h"
#include "network/flc.h"
#include "network/layernames.h"
#include "network/nwk_writer.h"
#include "network/records.h"
#include "network/snapping.h"
#include "network/splitting.h"
#include "network_fixture.h"
#include "support/fixtures.h"

namespace gm::network {
namespace {

// One vertex, used alike for branch, section and connector test data.
struct XY {
    double x, y;
};

// Fixed attributes: roughness 0.03, UCS "T", channel type "S", layer 1. Chainages are the running
// sum of segment lengths, so the creek example's vertices 100 apart get 0, 100, 200, 300 and 400.
// nvert, the coordinate vectors and the chainage vector always have the same length.
BranchRecord makeBranch(const std::string& name, const std::vector<XY>& pts, float formLoss = 0.0f) {
    BranchRecord b;
    b.name = name;
    b.roughness = 0.03f;
    b.ucs = "T";
    b.form_loss = formLoss;
    b.channel_type = "S";
    b.layer_index = 1;
    b.nvert = static_cast<int>(pts.size());
    // The sum is kept in float one segment at a time, so long branches carry single-precision
    // rounding in their chainages, which the tests at tens of kilometres exercise.
    float c = 0.0f;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        b.x.push_back(pts[i].x);
        b.y.push_back(pts[i].y);
        if (i > 0) c += static_cast<float>(std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y));
        b.chainage.push_back(c);
    }
    // The bounding box is taken from the vertex vectors just filled, so it must come after the
    // loop.
    boundingBox(b.x, b.y, b.nvert, b.xmin, b.ymin, b.xmax, b.ymax);
    return b;
}

// split defaults to true; a section with false still meets branches but adds no split point, as
// the three-vertex test shows.
CrossSectionRecord makeSection(const std::vector<XY>& pts, bool split = true) {
    CrossSectionRecord s;
    s.split_tf = split;
    s.nvert = static_cast<int>(pts.size());
    for (const XY& p : pts) {
        s.x.push_back(p.x);
        s.y.push_back(p.y);
    }
    boundingBox(s.x, s.y, s.nvert, s.xmin, s.ymin, s.xmax, s.ymax);
    return s;
}

// The vertices of each branch as read, before splitting moves any.
std::vector<std::pair<std::string, std::vector<XY>>> branchesAsRead(const BranchTable& branches) {
    // Copies are taken before splitting because xs_split_network moves vertices of the branch
    // table onto split points; in the worked example vertex 2 moves from 1100 to 1150.
    std::vector<std::pair<std::string, std::vector<XY>>> out;
    for (const BranchRecord& b : branches.branches) {
        std::vector<XY> pts;
        for (int v = 0; v < b.nvert; ++v)
            pts.push_back({b.x[static_cast<std::size_t>(v)], b.y[static_cast<std::size_t>(v)]});
        out.push_back({b.name, pts});
    }
    return out;
}

// Holds the four tables the network code reads and fills; tests edit them directly, then run
// snapAndSplit or a single stage on them.
class Network : public NetworkFixture {
protected:
    void addBranch(BranchRecord b) {
        branches.branches.push_back(std::move(b));
        // count is kept equal to the vector's size after every add.
        branches.count = static_cast<int>(branches.branches.size());
    }
    void addSection(CrossSectionRecord s) {
        sections.sections.push_back(std::move(s));
        sections.count = static_cast<int>(sections.sections.size());
    }
    // Connectors go in layer 1 with no name; their lines come after all branch lines, as the
    // worked example's fourth network line shows.
    void addConnector(const std::vector<XY>& pts) {
        XConnectorRecord c;
        c.nvert = static_cast<int>(pts.size());
        c.layer_index = 1;
        for (const XY& p : pts) {
            c.x.push_back(p.x);
            c.y.push_back(p.y);
        }
        connectors.connectors.push_back(c);
        connectors.count = static_cast<int>(connectors.connectors.size());
    }
    // Fresh tables holding the named branch lines and the section lines (objects 1, 2, ... of
    // cuts.mif); returns the branches' vertices as read.
    std::vector<std::pair<std::string, std::vector<XY>>> layOut(
        const std::vector<std::pair<std::string, std::vector<XY>>>& branchLines,
        const std::vector<std::vector<XY>>& sectionLines) {
        // All three tables are replaced so that a looped case starts with no crossings, split
        // points or lines from the case before; connectors are kept, and no test that calls this
        // adds any.
        branches = BranchTable{};
        sections = CrossSectionTable{};
        network = NetworkLineTable{};
        // One layer name, so that warnings can end with "In object N of GIS layer: cuts.mif".
        sections.layer_name = {"cuts.mif"};
        for (const auto& [name, pts] : branchLines) addBranch(makeBranch(name, pts));
        for (const auto& pts : sectionLines) {
            CrossSectionRecord s = makeSection(pts);
            s.layer_index = 1;
            // Object numbers follow the order of sectionLines, starting at 1, and that is how the
            // expected warnings name the sections.
            s.object_number = sections.count + 1;
            addSection(s);
        }
        return branchesAsRead(branches);
    }
    // The WARNING expected in the console output since the last look (`about` alone when none).
    void expectSaid(const std::string& said, const std::string& about = "WARNING") {
        // output() returns only the text since the last look and keeps capturing, so each call
        // checks just the case at hand.
        const std::string out = output();
        if (said.empty()) {
            // When no warning is expected, `about` must not occur at all; callers pass a narrower
            // `about` when other warnings may appear.
            EXPECT_EQ(out.find(about), std::string::npos) << out;
        } else {
            EXPECT_NE(out.find(said), std::string::npos) << out;
        }
    }
    // The three stages run in this order in every test that builds lines: sections are snapped so
    // that branches hold their split points, lines are allocated, then branches are cut into lines
    // and the connectors added.
    void snapAndSplit() {
        xs_snap_sections(branches, sections);
        xs_allocate_network(network, branches, connectors);
        xs_split_network(branches, network, connectors);
    }
    // The worked example: Creek, vertices at chainages 0..400, form loss 0.9, cut at 150 (inside
    // the segment from vertex 2 to 3) and at 300 (on vertex 4), and a three-vertex connector.
    void creekExample() {
        // Form loss 0.9 over the three pieces the two cuts make is 0.3 a line; the connector
        // starts at the creek's last vertex.
        addBranch(makeBranch("Creek", {{1000, 5000}, {1100, 5000}, {1200, 5000}, {1300, 5000}, {1400, 5000}},
                             0.9f));
        addSection(makeSection({{1300, 4980}, {1300, 5000}, {1300, 5020}}));  // snaps on vertex 4
        addSection(makeSection({{1150, 4980}, {1150, 5020}}));                // crosses at 150
        addConnector({{1400, 5000}, {1450, 5050}, {1500, 5000}});
    }
    BranchTable branches;
    CrossSectionTable sections;
    XConnectorTable connectors;
    NetworkLineTable network;
};

TEST_F(Network, WorkedExampleOfACreek) {
    creekExample();
    snapAndSplit();
    // section() and branch() are 1-based: section(1) is the first one added.
    const CrossSectionRecord& snap = sections.section(1);
    EXPECT_TRUE(snap.snapped);
    EXPECT_FALSE(snap.intersected);
    // A snap reports the branch vertex it lies on (4, at x 1300) and the section vertex that lies
    // there (2, the middle one).
    EXPECT_EQ(snap.branch_vertex, 4);
    EXPECT_EQ(snap.section_vertex, 2);
    EXPECT_EQ(snap.branch_chainage, 300.0f);
    const CrossSectionRecord& cross = sections.section(2);
    EXPECT_TRUE(cross.intersected);
    EXPECT_EQ(cross.branch_name, "Creek");
    EXPECT_EQ(cross.branch_chainage, 150.0f);
    // For a crossing inside a segment the branch vertex is the segment's end: x 1150 lies between
    // vertex 2 (1100) and vertex 3 (1200), so 3.
    EXPECT_EQ(cross.branch_vertex, 3);
    EXPECT_EQ(cross.section_vertex, 2);
    EXPECT_EQ(cross.cross_x, 1150.0);
    // Two split points inside the branch give three pieces.
    EXPECT_EQ(branches.piece_count, 3);
    // Entries in table order, not by chainage.
    EXPECT_EQ(branches.branch(1).cross_chainage, (std::vector<float>{300.0f, 150.0f}));

    // The three creek pieces, then the connector.
    ASSERT_EQ(network.count, 4);
    const NetworkLineRecord& a = network.line(1);
    // The first piece takes the suffix _0; the others take their starting chainage in at least
    // five digits, so 150 gives _00150.
    EXPECT_EQ(a.ID, "Creek_0");
    // A piece keeps the branch vertices between its split points and ends on the split point
    // itself, where the next piece starts.
    EXPECT_EQ(a.x, (std::vector<double>{1000, 1100, 1150}));
    EXPECT_EQ(network.line(2).ID, "Creek_00150");
    EXPECT_EQ(network.line(2).x, (std::vector<double>{1150, 1200, 1300}));
    EXPECT_EQ(network.line(3).ID, "Creek_00300");
    EXPECT_EQ(network.line(3).x, (std::vector<double>{1300, 1400}));
    for (int i = 1; i <= 3; ++i) {
        // FLOAT_EQ because 0.9f split three ways need not be exactly 0.3f.
        EXPECT_FLOAT_EQ(network.line(i).Form_Loss, 0.3f);
        EXPECT_EQ(network.line(i).Type, "S");
        EXPECT_EQ(network.line(i).US_Invert, -99999.0f);
        EXPECT_EQ(network.line(i).Ignore, "F");
    }
    EXPECT_EQ(branches.branch(1).x[1], 1150.0);  // the vertex before the split point moved onto it
    // The connector becomes a line of type X with a blank ID and UCS F, and it keeps all three of
    // its vertices.
    const NetworkLineRecord& x = network.line(4);
    EXPECT_EQ(x.Type, "X");
    EXPECT_EQ(x.ID, "");
    EXPECT_EQ(x.UCS, "F");
    EXPECT_EQ(x.nvert, 3);  // longer than... every branch line may be: its own vertex list
    const std::string out = output();
    // The progress messages of both stages are matched with their exact line breaks, with
    // connectors reported after the split.
    EXPECT_NE(out.find("\nDetermining if cross-sections snap or intersect branches...\n    Done.\n"),
              std::string::npos);
    EXPECT_NE(
        out.find(
            "\n\nSplitting branch data into network...\n    Finished splitting branch data into network.\n"
            "\nWriting \"X\" connectors.\n    Finished writing connectors\n"),
        std::string::npos)
        << out;
}

// Two-vertex branches and a three-vertex connector: the connector line is built from its own
// vertex list, whatever the branches hold.
TEST_F(Network, ConnectorLongerThanEveryBranch) {
    addBranch(makeBranch("A", {{0, 0}, {10, 0}}));
    addBranch(makeBranch("B", {{10, 0}, {20, 0}}));
    addConnector({{20, 0}, {25, 5}, {30, 0}});
    snapAndSplit();
    EXPECT_EQ(branches.max_vertices, -1);  // not set here: the lines do not depend on it
    ASSERT_EQ(network.count, 3);
    // The connector's middle vertex (25, 5) is kept in the third line.
    EXPECT_EQ(network.line(3).y, (std::vector<double>{0, 5, 0}));
}

// Each case is one two-vertex section against One (y = 0, vertices at x 0, 100, 200, 300). As the
// cases show, a last vertex within a 0.001 square of a branch vertex snaps; 0.0012 off in x it
// only meets the segment; 0.0012 off the segment in y it meets nothing; and a first vertex on the
// branch never counts by itself.
TEST_F(Network, MeetingRules) {
    // Branch 1 along y = 0 with vertices every 100; branch 2 further east.
    addBranch(makeBranch("One", {{0, 0}, {100, 0}, {200, 0}, {300, 0}}));
    // Two lies east of every section, so each meeting found is with One (branch_index 1).
    addBranch(makeBranch("Two", {{400, -50}, {400, 50}}));
    struct Case {
        std::vector<XY> section;
        bool snapped, intersected;
        int branch, bv, sv;
        float chainage;
    };
    const std::vector<Case> cases = {
        {{{100.0, -10}, {100.0009, 0.0009}}, true, false, 1, 2, 2, 100.0f},    // within 0.001 square
        {{{100.0, 10}, {100.0012, 0.0009}}, false, true, 1, 3, 2, 100.0012f},  // too far in x: on the segment
        {{{200.0, 10}, {200.0012, 0.0012}}, false, false, 0, 0, 0, 0.0f},      // too far from the segment
        {{{200, 0}, {200, 10}}, false, false, 0, 0, 0, 0.0f},                  // only its first vertex
        {{{250, -10}, {250, 0}}, false, true, 1, 4, 2, 250.0f},                // last vertex inside a segment
        {{{250, 0}, {250, 10}}, false, false, 0, 0, 0, 0.0f},                  // first vertex inside
        {{{0, -10}, {0, 10}}, false, true, 1, 1, 2, 0.0f},                     // across the first vertex
        {{{-0.0005, -10}, {-0.0005, 10}}, false, true, 1, 1, 2, 0.0f},         // within its window
        {{{99.9995, -10}, {100.0005, 10}}, false, true, 1, 2, 2, 100.0f},      // through vertex 2's window
        {{{100.0009, -0.0009}, {99.99, 10}}, false, true, 1, 2, 2, 100.0f},    // from its window across
    };
    for (const Case& c : cases) {
        sections = CrossSectionTable{};
        // Sections and every branch's crossing lists are cleared for each case, because snapping
        // appends each meeting to the branch it meets.
        for (BranchRecord& b : branches.branches) b.n_cross = 0, b.cross_chainage.clear();
        addSection(makeSection(c.section));
        xs_snap_sections(branches, sections);
        const CrossSectionRecord& s = sections.section(1);
        // The x of the section's second vertex is printed to tell which case failed.
        EXPECT_EQ(s.snapped, c.snapped) << c.section[1].x;
        EXPECT_EQ(s.intersected, c.intersected) << c.section[1].x;
        // A branch of 0 in the table marks no meeting, so the location fields are not checked.
        if (c.branch) {
            EXPECT_EQ(s.branch_index, c.branch);
            EXPECT_EQ(s.branch_vertex, c.bv);
            EXPECT_EQ(s.section_vertex, c.sv);
            EXPECT_EQ(s.branch_chainage, c.chainage);
        }
    }
}

// Section 1's second segment, from (60, -10) to (50, 20), reaches y = 0 a third of the way along,
// at x 60 - 10/3 = 56.67, and so crosses One; its third vertex lies on Two's vertex 2. The record
// then holds the snap on Two, yet both branches get a crossing.
TEST_F(Network, ThreeVertexSectionCrossingBranchOneAndSnappingOnBranchTwo) {
    addBranch(makeBranch("One", {{0, 0}, {100, 0}}));
    addBranch(makeBranch("Two", {{0, 20}, {50, 20}, {100, 20}}));
    // Segment 1 stays south of branch One; segment 2 crosses it; vertex 3 lies on Two's vertex 2.
    addSection(makeSection({{60, -20}, {60, -10}, {50, 20}}));
    addSection(makeSection({{30, -5}, {30, 5}}, false));  // crosses One, does not split
    xs_snap_sections(branches, sections);
    const CrossSectionRecord& s = sections.section(1);
    EXPECT_TRUE(s.intersected);
    EXPECT_TRUE(s.snapped);
    EXPECT_EQ(s.branch_index, 2);
    EXPECT_EQ(s.branch_name, "Two");
    EXPECT_EQ(s.section_vertex, 3);
    EXPECT_EQ(branches.branch(1).n_cross, 1);
    EXPECT_EQ(branches.branch(2).n_cross, 1);
    // One's crossing falls inside its only segment, so its vertex is that segment's end, 2; Two's
    // lies on a vertex.
    EXPECT_EQ(branches.branch(1).cross_vertex[0], 2);
    EXPECT_FALSE(branches.branch(1).cross_on_vertex[0]);
    EXPECT_TRUE(branches.branch(2).cross_on_vertex[0]);
    // One and Two, each cut once, make four pieces; section 2, which does not split, adds none.
    EXPECT_EQ(branches.piece_count, 4);
    // The non-splitting section is still located, at chainage 30, and the console says it is not
    // split.
    EXPECT_TRUE(sections.section(2).intersected);
    EXPECT_EQ(sections.section(2).branch_chainage, 30.0f);
    const std::string out = output();
    EXPECT_NE(out.find("\n\nCheck - Not splitting section\n"), std::string::npos);
    // Taken at two places: said.
    EXPECT_NE(
        out.find("\n\nWARNING - The section meets the branches at 2 places; it is taken at \"One\" chainage "
                 "56.7 (x 56.66666667, y 0.) and \"Two\" chainage 50.0 (x 50., y 20.).\n"),
        std::string::npos)
        << out;
}

TEST_F(Network, EmptyTablesAndTheCrossingLimit) {
    // With no branches and no sections, only the progress message is written and no pieces are
    // counted.
    xs_snap_sections(branches, sections);
    EXPECT_EQ(branches.piece_count, 0);
    EXPECT_EQ(output(), "\nDetermining if cross-sections snap or intersect branches...\n    Done.\n");
    addBranch(makeBranch("Long one", {{0, 0}, {100, 0}}));
    xs_snap_sections(branches, sections);
    // A branch with no split point is one piece.
    EXPECT_EQ(branches.piece_count, 1);
    // max_crossings 2 against three sections: the third meeting ends the run through the fatal
    // exit, which the fixture turns into an exception.
    branches.max_crossings = 2;
    for (double x : {10.0, 20.0, 30.0}) addSection(makeSection({{x, -1}, {x, 1}}));
    const std::string out = fatal([&] { xs_snap_sections(branches, sections); });
    EXPECT_NE(out.find("\n\nERROR - More than 2 sections in branch: Long one\n"), std::string::npos) << out;
    // The two meetings stored before the limit stay on the branch.
    EXPECT_EQ(branches.branch(1).cross_x.size(), 2u);
}

TEST_F(Network, LineNamesAndFormLosses) {
    struct Case {
        std::string name;
        float formLoss;
        std::vector<double> cuts;  // x of two-vertex sections across y = 0
        std::vector<std::string> ids;
        float share;
    };
    const double far = 250000.0;  // chainages beyond 99998 are split points like any other
    const std::vector<Case> cases = {
        {"Plain", 0.7f, {}, {"Plain"}, 0.0f},
        {"Mid", -0.5f, {12.7}, {"Mid_0", "Mid_00012"}, 0.5f},
        {"Tiny", 0.00005f, {50}, {"Tiny_0", "Tiny_00050"}, 0.00005f},
        {"Limit", 0.0001f, {50}, {"Limit_0", "Limit_00050"}, 0.0f},
        {"Far", 0.2f, {100000.5, 200000}, {"Far_0", "Far_100000", "Far_200000"}, 0.2f / 3},
    };
    for (const Case& c : cases) {
        // The tables are rebuilt for each case; connectors stay empty.
        branches = BranchTable{};
        sections = CrossSectionTable{};
        network = NetworkLineTable{};
        addBranch(makeBranch(c.name, {{0, 0}, {far, 0}}, c.formLoss));
        for (double x : c.cuts) addSection(makeSection({{x, -1}, {x, 1}}));
        snapAndSplit();
        // ASSERT, so that a wrong count stops before ids is indexed past its end.
        ASSERT_EQ(network.count, static_cast<int>(c.ids.size())) << c.name;
        for (int i = 1; i <= network.count; ++i) {
            EXPECT_EQ(network.line(i).ID, c.ids[static_cast<std::size_t>(i - 1)]);
            EXPECT_FLOAT_EQ(network.line(i).Form_Loss, c.share) << c.name;
        }
    }
}

// Sections at the two ends of a branch are not split points inside it, so the line keeps the plain
// name.
TEST_F(Network, SplitPointsAtTheEnds) {
    // One split point on vertex 1 and one on the last vertex only: one line, not cut.
    addBranch(makeBranch("Ends", {{0, 0}, {50, 0}, {100, 0}}));
    addSection(makeSection({{0, -5}, {0, 0}}));
    addSection(makeSection({{100, -5}, {100, 0}}));
    snapAndSplit();
    ASSERT_EQ(network.count, 1);
    EXPECT_EQ(network.line(1).ID, "Ends");
    // Split on vertex 1 and inside: the first line is named _00000.
    branches = BranchTable{};
    sections = CrossSectionTable{};
    addBranch(makeBranch("First", {{0, 0}, {50, 0}, {100, 0}}));
    addSection(makeSection({{0, -5}, {0, 0}}));
    addSection(makeSection({{75, -5}, {75, 5}}));
    addSection(makeSection({{100, -5}, {100, 0}}));
    snapAndSplit();
    ASSERT_EQ(network.count, 2);
    EXPECT_EQ(network.line(1).ID, "First_00000");
    // The first line still runs from the branch's start to the inner cut at 75, since a split at
    // vertex 1 cuts nothing off.
    EXPECT_EQ(network.line(1).x, (std::vector<double>{0, 50, 75}));
    EXPECT_EQ(network.line(2).ID, "First_00100");  // named after the last split point taken
    EXPECT_EQ(network.line(2).x, (std::vector<double>{75, 100}));
}

// "MainChannel" plus "_0" or "_00050" is longer than 12 characters, so both pieces are cut to
// "MainChannel_" and repeat; the warning lists the full names. Names the user repeats, like the
// two Creeks, are not reported by this check.
TEST_F(Network, NamesCutToTwelveCharactersThatRepeatAreListed) {
    addBranch(makeBranch("MainChannel", {{0, 0}, {100, 0}}));
    addBranch(makeBranch("Creek", {{0, 10}, {100, 10}}));
    addBranch(makeBranch("Creek", {{0, 20}, {100, 20}}));  // the same name given twice: no warning
    // The section spans y -1 to 1, so only MainChannel is cut: four lines in all.
    addSection(makeSection({{50, -1}, {50, 1}}));
    snapAndSplit();
    ASSERT_EQ(network.count, 4);
    EXPECT_EQ(network.line(1).ID, "MainChannel_");
    EXPECT_EQ(network.line(2).ID, "MainChannel_");
    const std::string out = output();
    EXPECT_NE(out.find("\n\nWARNING - Network line names cut to 12 characters repeat: \"MainChannel_\" "
                       "(MainChannel_0, MainChannel_00050)\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("\"Creek\""), std::string::npos);
}

// The sum of the segment lengths in double; 0 for fewer than two vertices.
double lengthOf(const std::vector<double>& x, const std::vector<double>& y) {
    double length = 0.0;
    for (std::size_t v = 1; v < x.size(); ++v) length += std::hypot(x[v] - x[v - 1], y[v] - y[v - 1]);
    return length;
}

// The lines of each branch (named after it, in table order): the first starts at the branch's
// first vertex and each next one bit for bit where the one before ended, the last ends at the
// branch's last vertex; each has two distinct vertices at least; none runs back (together they
// are as long as the branch).
void expectJoined(const NetworkLineTable& network,
                  const std::vector<std::pair<std::string, std::vector<XY>>>& asRead) {
    // i carries on from one branch to the next. Lines are claimed in table order when their ID
    // equals the branch name or starts with it followed by "_", so the network must list each
    // branch's lines together and in branch order.
    int i = 1;
    for (const auto& [name, pts] : asRead) {
        SCOPED_TRACE(name);
        std::vector<const NetworkLineRecord*> lines;
        for (;
             i <= network.count && (network.line(i).ID == name || network.line(i).ID.starts_with(name + "_"));
             ++i)
            lines.push_back(&network.line(i));
        // ASSERT ends this branch's checks when no line carries its name.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front()->x.front(), pts.front().x);
        EXPECT_EQ(lines.front()->y.front(), pts.front().y);
        EXPECT_EQ(lines.back()->x.back(), pts.back().x);
        EXPECT_EQ(lines.back()->y.back(), pts.back().y);
        double length = 0.0;
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const NetworkLineRecord& line = *lines[l];
            // nvert must match the stored vertices before they are indexed.
            ASSERT_EQ(line.nvert, static_cast<int>(line.x.size()));
            ASSERT_GE(line.nvert, 2) << line.ID;
            bool apart = false;
            for (int v = 1; v < line.nvert; ++v)
                apart = apart || line.x[static_cast<std::size_t>(v)] != line.x[0] ||
                        line.y[static_cast<std::size_t>(v)] != line.y[0];
            // apart is set once any vertex differs from the first, so a line made of one repeated
            // point fails.
            EXPECT_TRUE(apart) << line.ID;
            if (l > 0) {
                // Exact equality: each line must start bit for bit where the one before it ends.
                EXPECT_EQ(line.x.front(), lines[l - 1]->x.back()) << line.ID;
                EXPECT_EQ(line.y.front(), lines[l - 1]->y.back()) << line.ID;
            }
            length += lengthOf(line.x, line.y);
        }
        std::vector<double> x, y;
        for (const XY& p : pts) x.push_back(p.x), y.push_back(p.y);
        // A total within 1e-6 of the branch as read shows that no piece doubles back or leaves
        // part out.
        EXPECT_NEAR(length, lengthOf(x, y), 1e-6);
    }
    // Every network line was claimed by some branch, so there are no extra lines.
    EXPECT_EQ(i, network.count + 1);
}

// A straight section through (x, y) at angle a (radians), reaching `half` to either side.
std::vector<XY> sectionAcross(double x, double y, double a, double half = 12.5) {
    // With a = 0 and half 12.5, the section runs from (x - 12.5, y) to (x + 12.5, y); at other
    // angles its midpoint equals (x, y) only up to rounding.
    return {{x - half * std::cos(a), y - half * std::sin(a)},
            {x + half * std::cos(a), y + half * std::sin(a)}};
}

// The example creek's vertices (most of their y coordinates are not exact in binary).
const std::vector<XY> kBluegum = {{335000.00, 6252150.00}, {335020.00, 6252157.73}, {335040.00, 6252164.69},
                                  {335060.00, 6252170.23}, {335080.00, 6252173.78}, {335100.00, 6252175.00},
                                  {335120.00, 6252173.78}, {335140.00, 6252170.23}, {335160.00, 6252164.69},
                                  {335180.00, 6252157.73}, {335200.00, 6252150.00}, {335220.00, 6252142.27},
                                  {335240.00, 6252135.31}, {335260.00, 6252129.77}, {335280.00, 6252126.22},
                                  {335300.00, 6252125.00}, {335320.00, 6252126.22}, {335340.00, 6252129.77},
                                  {335360.00, 6252135.31}, {335380.00, 6252142.27}, {335400.00, 6252150.00}};

// Whether every line of the network has length (two vertices apart at least).
bool everyLineHasLength(const NetworkLineTable& network) {
    // The same length test as in expectJoined, applied to every line of the table, connectors
    // included.
    for (int i = 1; i <= network.count; ++i) {
        const NetworkLineRecord& l = network.line(i);
        bool apart = false;
        for (int v = 1; v < l.nvert; ++v)
            apart = apart || l.x[static_cast<std::size_t>(v)] != l.x[0] ||
                    l.y[static_cast<std::size_t>(v)] != l.y[0];
        if (!apart) return false;
    }
    return true;
}

// A section across a branch's last vertex or across a junction cuts nothing there, so no line of
// zero length appears, and two sections meeting at one point make one split and a warning naming
// both.
TEST_F(Network, NoLineOfNoLength) {
    struct Line {
        std::string id;
        std::vector<double> x;
    };
    struct Case {
        std::string what;
        std::vector<std::pair<std::string, std::vector<XY>>> branchLines;
        std::vector<std::vector<XY>> sectionLines;
        std::vector<Line> lines;
        std::string said;  // a WARNING expected, or empty for none
    };
    // In the fourth case the second section starts on the branch at (30, 0), which does not count,
    // and crosses it at x 50 like the first, so both meet at one place.
    const std::vector<Case> cases = {
        {"a section across the last vertex",
         {{"E", {{0, 0}, {100, 0}, {200, 0}}}},
         {{{50, -5}, {50, 5}}, {{200, -5}, {200, 5}}},
         {{"E_0", {0, 50}}, {"E_00050", {50, 100, 200}}},
         ""},
        {"a section across a junction",
         {{"A", {{0, 0}, {100, 0}}}, {"B", {{100, 0}, {200, 0}}}},
         {{{50, -5}, {50, 5}}, {{100, -5}, {100, 5}}},
         {{"A_0", {0, 50}}, {"A_00050", {50, 100}}, {"B", {100, 200}}},
         ""},
        {"two sections on one vertex",
         {{"D", {{0, 0}, {100, 0}, {200, 0}}}},
         {{{100, -5}, {100, 0}}, {{100, 5}, {100, 0}}},
         {{"D_0", {0, 100}}, {"D_00100", {100, 200}}},
         "\n\nWARNING - 2 sections meet the branch \"D\" at one place, chainage 100.0 (x 100., y 0.).\n"
         "   In object 1 of GIS layer: cuts.mif\n   In object 2 of GIS layer: cuts.mif\n"},
        {"two sections across one point",
         {{"C", {{0, 0}, {100, 0}}}},
         {{{50, -5}, {50, 5}}, {{30, 0}, {50, -5}, {50, 5}}},
         {{"C_0", {0, 50}}, {"C_00050", {50, 100}}},
         "\n\nWARNING - 2 sections meet the branch \"C\" at one place, chainage 50.0 (x 50., y 0.).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto asRead = layOut(c.branchLines, c.sectionLines);
        // Drops the console text of the previous case so that expectSaid sees only this one's.
        output();
        snapAndSplit();
        ASSERT_EQ(network.count, static_cast<int>(c.lines.size()));
        for (int i = 1; i <= network.count; ++i) {
            EXPECT_EQ(network.line(i).ID, c.lines[static_cast<std::size_t>(i - 1)].id);
            EXPECT_EQ(network.line(i).x, c.lines[static_cast<std::size_t>(i - 1)].x);
        }
        EXPECT_TRUE(everyLineHasLength(network));
        expectJoined(network, asRead);
        expectSaid(c.said);
    }
}

// Each branch's lines join exactly wherever its split points fall: within the snapping window
// of an end (no line there, the end not moved), through a junction, on a vertex and just
// before it, a few mm apart beyond the reach of single-precision chainages, in any layer
// order.
TEST_F(Network, LinesOfABranchJoinExactly) {
    struct Case {
        std::string what;
        std::vector<std::pair<std::string, std::vector<XY>>> branchLines;
        std::vector<std::vector<XY>> sectionLines;
        std::vector<std::string> ids;  // empty: not looked at
        std::string said;              // a WARNING expected, or empty for none
    };
    const double pi = std::acos(-1.0);
    // A diagonal junction: A ends and B starts at J.
    const XY j = {335123.4567, 6252271.2345};
    // A main river whose vertex 2 is the junction K of a tributary listed before it; a section
    // across the main river 0.5 mm from K.
    const XY k = {335100.3, 6252175.7};
    // The direction of Main's first segment, from (335000, 6252150) to K; the section is set 0.5
    // mm past K along it and drawn at right angles. K lies 103.54 along Main, hence Main_00103.
    const double along = std::atan2(k.y - 6252150.0, k.x - 335000.0);
    // A 40 km branch crossed near its end by 200 sections 1 mm apart, listed out of order.
    std::vector<std::vector<XY>> fine;
    // i*37 mod 200 visits each of 0..199 once, since 37 and 200 share no factor, so the sections
    // at x 339990.5 to 339990.699 are listed out of order. Near chainage 39990 the spacing of
    // floats is 1/256 m, about 3.9 mm, wider than the 1 mm between the sections.
    for (int i = 0; i < 200; ++i) {
        const int at = (i * 37) % 200;
        fine.push_back({{339990.5 + 0.001 * at, 6252140.25}, {339990.5 + 0.001 * at, 6252160.25}});
    }
    // One warning text serves both layer orders: the meeting with BG_Ck is taken either way. BG_Ck
    // is crossed at x 335110, between its vertices at 335100 and 335120, at y 6252174.39 and
    // chainage 113.7; Trib's end lies 67.3 along it.
    const std::string kTribSaid =
        "\n\nWARNING - The section meets the branches at 2 places; it is taken at \"BG_Ck\" chainage 113.7 "
        "(x "
        "335110., y 6252174.39) only, not at \"Trib\" chainage 67.3 (x 335110., y 6252185.).\n   In object 1 "
        "of GIS layer: cuts.mif\n";
    // In the diagonal case A is about 172.75 long, so the section at its midpoint gives A_00086.
    // In the two Long cases both pairs of chainages round to one float, since floats near 35000
    // are 3.9 mm apart, yet both cuts are kept and two lines are named Long_35000.
    const std::vector<Case> cases = {
        {"a section 0.0005 m before a junction",
         {{"A", {{335000, 6252150}, {335200, 6252150}}}, {"B", {{335200, 6252150}, {335400, 6252150}}}},
         {{{335100, 6252100}, {335100, 6252200}}, {{335199.9995, 6252100}, {335199.9995, 6252200}}},
         {"A_0", "A_00100", "B"},
         ""},
        {"a section 0.0005 m after a branch's start",
         {{"C", {{335000.1, 6252150.1}, {335400.1, 6252150.1}}}},
         {{{335000.1005, 6252100}, {335000.1005, 6252200}}, {{335200.2, 6252100}, {335200.2, 6252200}}},
         {"C_00000", "C_00200"},
         ""},
        {"a section exactly through a diagonal junction",
         {{"A", {{335000.1, 6252150.3}, j}}, {"B", {j, {335250.7, 6252333.3}}}},
         {{sectionAcross(j.x, j.y, 2.1)}, {sectionAcross(335061.77835, 6252210.7672500, 2.1)}},
         {"A_0", "A_00086", "B"},
         ""},
        {"a section on a vertex and one 1.5 mm before it",
         {{"Long", {{300000, 6252150}, {335000, 6252150}, {340000, 6252150}}}},
         {{{335000, 6252100}, {335000, 6252150}, {335000, 6252200}},
          {{334999.9985, 6252100}, {334999.9985, 6252200}}},
         {"Long_0", "Long_35000", "Long_35000"},
         ""},
        {"sections 2 mm apart listed backwards",
         {{"Long", {{300000, 6252150}, {335000, 6252150}, {340000, 6252150}}}},
         {{{335000.412, 6252100}, {335000.412, 6252200}}, {{335000.41, 6252100}, {335000.41, 6252200}}},
         {"Long_0", "Long_35000", "Long_35000"},
         ""},
        {"a tributary listed first, a section 0.5 mm from its junction",
         {{"Trib", {{335080.2, 6252300.9}, k}}, {"Main", {{335000, 6252150}, k, {335200, 6252150}}}},
         {sectionAcross(k.x + 0.0005 * std::cos(along), k.y + 0.0005 * std::sin(along), along + pi / 2)},
         {"Trib", "Main_0", "Main_00103"},
         ""},
        // The meeting with the tributary's end gives way, in either order, and is said.
        {"the tributary listed last",
         {{"BG_Ck", kBluegum}, {"Trib", {{335060, 6252230}, {335110, 6252185}}}},
         {{{335110, 6252165}, {335110, 6252185}, {335110, 6252195}}},
         {"BG_Ck_0", "BG_Ck_00113", "Trib"},
         kTribSaid},
        {"the tributary listed first",
         {{"Trib", {{335060, 6252230}, {335110, 6252185}}}, {"BG_Ck", kBluegum}},
         {{{335110, 6252165}, {335110, 6252185}, {335110, 6252195}}},
         {"Trib", "BG_Ck_0", "BG_Ck_00113"},
         kTribSaid},
        // A branch ending in two vertices 0.72 mm apart, where the next one starts.
        {"a branch ending in two vertices 1 mm apart",
         {{"A", {{335050, 6252150}, {335100, 6252150}, {335150, 6252150}, {335150.0006, 6252150.0004}}},
          {"D", {{335150.0006, 6252150.0004}, {335200, 6252130}}}},
         {{{335150, 6252140}, {335150, 6252160}}, {{335080, 6252140}, {335080, 6252160}}},
         {"A_0", "A_00030", "D"},
         ""},
        {"the same with only the section at the end",
         {{"A", {{335050, 6252150}, {335100, 6252150}, {335150, 6252150}, {335150.0006, 6252150.0004}}},
          {"D", {{335150.0006, 6252150.0004}, {335200, 6252130}}}},
         {{{335150, 6252140}, {335150, 6252160}}},
         {"A", "D"},
         ""},
        // A tributary ending on a segment of its parent at a point not exact in binary, a section
        // through that end: the parent split at the tributary's end, in either order.
        {"a tributary ending on its parent's segment",
         {{"Main", {{335010.3, 6252040.7}, {335310.9, 6252190.2}}},
          {"Trib", {{335070.5, 6252180.533333333}, {335110.5, 6252090.533333333}}}},
         {{{335095.5, 6252120.533333333}, {335110.5, 6252090.533333333}, {335125.5, 6252060.533333333}}},
         {"Main_0", "Main_00111", "Trib"},
         ""},
        {"the same, the tributary first",
         {{"Trib", {{335070.5, 6252180.533333333}, {335110.5, 6252090.533333333}}},
          {"Main", {{335010.3, 6252040.7}, {335310.9, 6252190.2}}}},
         {{{335095.5, 6252120.533333333}, {335110.5, 6252090.533333333}, {335125.5, 6252060.533333333}}},
         {"Trib", "Main_0", "Main_00111"},
         ""},
        // A section passing 0.85 mm outside a bend that crosses the next segment: taken where it
        // crosses; one running 0.9 mm beside a segment to its vertex there: taken at that vertex.
        {"a graze of a bend and a crossing",
         {{"G", {{0, 0}, {50, 0}, {50, 50}}}},
         {{{40, -10.0012}, {60, 9.9988}, {40, 10}}},
         {"G_0", "G_00059"},
         ""},
        {"a section beside a segment to its vertex on the next",
         {{"H", {{0, 0}, {100, 0}, {200, 0}}}},
         {{{95, -0.0009}, {105, -0.0009}, {105, -10}}},
         {"H_0", "H_00105"},
         ""},
        {"a 40 km branch crossed by sections 1 mm apart",
         {{"Far", {{300000.5, 6252150.25}, {320000.5, 6252150.25}, {340000.5, 6252150.25}}}},
         fine,
         {},
         ""},
    };
    // Each case lays out fresh tables, then checks joining, the IDs where given, and the section
    // warning.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto asRead = layOut(c.branchLines, c.sectionLines);
        output();
        snapAndSplit();
        expectJoined(network, asRead);
        // In the graze case the first segment passes x 50 at y -0.0012, 0.85 mm from the bend at
        // (50, 0); the second crosses x 50 at y about 9.9994, chainage 59.999, hence G_00059.
        if (!c.ids.empty()) {
            std::vector<std::string> ids;
            for (int i = 1; i <= network.count; ++i) ids.push_back(network.line(i).ID);
            EXPECT_EQ(ids, c.ids);
        }
        // When none is expected, only warnings starting "WARNING - The section" are looked for;
        // other warnings the cases print are not checked.
        expectSaid(c.said, "WARNING - The section");
    }
}

// Sections drawn through each vertex of the example creek at eight angles (through its middle,
// which rounding leaves a little off the vertex either way): each meets the creek at that
// vertex, at its chainage, once; together the inner vertices cut the creek at every vertex.
TEST_F(Network, SectionsThroughAVertexMeetItThereWhateverTheRounding) {
    addBranch(makeBranch("BG_Ck", kBluegum));
    const auto asRead = branchesAsRead(branches);
    const BranchRecord creek = branches.branch(1);
    const double pi = std::acos(-1.0);
    // 21 vertices at 8 angles each, from 0.1 rad in steps of pi/8, with one section at a time.
    for (std::size_t v = 0; v < kBluegum.size(); ++v) {
        for (int a = 0; a < 8; ++a) {
            SCOPED_TRACE("vertex " + std::to_string(v + 1) + ", angle " + std::to_string(a));
            sections = CrossSectionTable{};
            // Only the crossing count is reset between sections; the sections table is replaced.
            branches.branch(1).n_cross = 0;
            addSection(makeSection(sectionAcross(kBluegum[v].x, kBluegum[v].y, a * pi / 8 + 0.1)));
            xs_snap_sections(branches, sections);
            const CrossSectionRecord& s = sections.section(1);
            EXPECT_TRUE(s.intersected);
            EXPECT_EQ(s.branch_vertex, static_cast<int>(v + 1));
            // Exact equality: the meeting point is the vertex itself, not the rounded midpoint of
            // the section.
            EXPECT_EQ(s.cross_x, kBluegum[v].x);
            EXPECT_EQ(s.cross_y, kBluegum[v].y);
            // The float chainage makeBranch gave this vertex.
            EXPECT_EQ(s.branch_chainage, creek.chainage[v]);
            EXPECT_EQ(branches.branch(1).n_cross, 1);
        }
    }
    // All 168 sections at once.
    branches = BranchTable{};
    sections = CrossSectionTable{};
    addBranch(makeBranch("BG_Ck", kBluegum));
    for (std::size_t v = 0; v < kBluegum.size(); ++v)
        for (int a = 0; a < 8; ++a)
            addSection(makeSection(sectionAcross(kBluegum[v].x, kBluegum[v].y, a * pi / 8 + 0.1)));
    output();
    snapAndSplit();
    expectJoined(network, asRead);
    // Every inner vertex is cut, which gives one line per segment, 20; the end vertices cut
    // nothing.
    ASSERT_EQ(network.count, 20);
    for (int i = 1; i <= network.count; ++i) {
        EXPECT_EQ(network.line(i).x, (std::vector<double>{kBluegum[static_cast<std::size_t>(i - 1)].x,
                                                          kBluegum[static_cast<std::size_t>(i)].x}));
    }
    const std::string out = output();
    // One warning for each of the 21 vertices with its 8 sections, end vertices included; no
    // section meets at more than one place, so "places" never appears.
    EXPECT_EQ(gmtest::occurrences(out, "WARNING - 8 sections meet the branch \"BG_Ck\" at one place"), 21)
        << out;
    EXPECT_EQ(out.find("places"), std::string::npos) << out;
}

// The parent of a tributary that ends on its segment is split at the tributary's end bit for
// bit, in either layer order.
TEST_F(Network, AParentIsSplitAtItsTributarysEndBitForBit) {
    // A point of Main's segment whose y is not exact in binary; it is both Trib's last vertex and
    // the middle vertex of the section.
    const XY end = {335110.5, 6252090.533333333};
    const std::pair<std::string, std::vector<XY>> main = {"Main",
                                                          {{335010.3, 6252040.7}, {335310.9, 6252190.2}}},
                                                  trib = {"Trib", {{335070.5, 6252180.533333333}, end}};
    // Both layer orders; layOut replaces the tables each time.
    for (const bool tribFirst : {false, true}) {
        SCOPED_TRACE(tribFirst ? "the tributary first" : "the tributary last");
        layOut(tribFirst ? std::vector{trib, main} : std::vector{main, trib},
               {{{335095.5, 6252120.533333333}, end, {335125.5, 6252060.533333333}}});
        snapAndSplit();
        const CrossSectionRecord& s = sections.section(1);
        EXPECT_EQ(s.branch_name, "Main");
        EXPECT_EQ(s.cross_x, end.x);
        EXPECT_EQ(s.cross_y, end.y);
        // The line after Main_0 must start exactly where Main_0 ends, at the tributary's end.
        for (int i = 1; i <= network.count; ++i) {
            if (network.line(i).ID != "Main_0") continue;
            EXPECT_EQ(network.line(i).x.back(), end.x);
            EXPECT_EQ(network.line(i).y.back(), end.y);
            EXPECT_EQ(network.line(i + 1).x.front(), end.x);
            EXPECT_EQ(network.line(i + 1).y.front(), end.y);
        }
    }
}

// Sections drawn from a bank to a point of a branch segment (not exact in binary) at 63 places
// along it meet the branch there, however the rounding of that point falls (drawn from there to
// the bank, none does); and sections a
// little off vertical (or off horizontal), at either end and either side, meet a branch where
// the exact ones do, at metre and at feet magnitudes.
TEST_F(Network, SectionsEndingOnTheBranchOrNearlyVerticalMeetItWhereTheyTouch) {
    // Vertices 3 and 4 of the creek; t = i/64 is exact, but p is not, because its coordinates
    // round.
    const XY a = kBluegum[2], b = kBluegum[3];
    for (int i = 1; i < 64; ++i) {
        SCOPED_TRACE("at " + std::to_string(i) + "/64");
        const double t = i / 64.0;
        const XY p = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        // A section from the bank, 5 to the left and 12 below, ending on p: a last vertex on the
        // branch counts as a meeting.
        layOut({{"BG_Ck", kBluegum}}, {{{p.x - 5, p.y - 12}, p}});
        xs_snap_sections(branches, sections);
        const CrossSectionRecord& s = sections.section(1);
        EXPECT_TRUE(s.intersected);
        EXPECT_EQ(s.branch_index, 1);
        EXPECT_NEAR(s.cross_x, p.x, 1e-9);
        EXPECT_NEAR(s.cross_y, p.y, 1e-9);
        // The chainage of vertex 3 plus the distance from it to p, within 1e-4.
        EXPECT_NEAR(s.branch_chainage, branches.branch(1).chainage[2] + std::hypot(p.x - a.x, p.y - a.y),
                    1e-4);
        EXPECT_EQ(branches.branch(1).n_cross, 1);
        // Drawn the other way, from that point to the bank: it only starts on the branch.
        layOut({{"BG_Ck", kBluegum}}, {{p, {p.x - 5, p.y - 12}}});
        xs_snap_sections(branches, sections);
        EXPECT_FALSE(sections.section(1).intersected);
        EXPECT_EQ(branches.branch(1).n_cross, 0);
    }
    struct Place {
        double x, y, half;
    };
    // Two magnitudes, metres near x 335100 and a larger one near x 1099000, with section half
    // lengths 20 and 65.
    for (const Place& p : {Place{335100.3, 6252150.7, 20.0}, Place{1099000.3, 20512000.7, 65.0}}) {
        for (const bool horizontal : {false, true}) {
            // A straight branch through the place, and the exact section across it there.
            const double c = horizontal ? 2.7 : 0.37;
            const XY b1 = {p.x - 100, p.y - 100 * c}, b2 = {p.x + 100, p.y + 100 * c};
            std::vector<XY> exact = {{p.x, p.y - p.half}, {p.x, p.y + p.half}};
            if (horizontal) exact = {{p.x - p.half, p.y}, {p.x + p.half, p.y}};
            // Offsets of up to 1e-6 either way on one vertex tilt the section slightly off the
            // exact line.
            for (const double off : {0.0, 1e-9, 2e-9, 1e-8, 1e-7, 1e-6, -1e-9, -2e-9, -1e-6}) {
                for (const std::size_t moved : {0u, 1u}) {
                    SCOPED_TRACE(std::to_string(p.x) + (horizontal ? " horizontal" : " vertical") +
                                 " moved by " + std::to_string(off) + " at vertex " +
                                 std::to_string(moved + 1));
                    std::vector<XY> cut = exact;
                    (horizontal ? cut[moved].y : cut[moved].x) += off;
                    layOut({{"R", {b1, b2}}}, {cut});
                    snapAndSplit();
                    const CrossSectionRecord& s = sections.section(1);
                    EXPECT_TRUE(s.intersected);
                    EXPECT_NEAR(s.cross_x, p.x, 1e-6);
                    EXPECT_NEAR(s.cross_y, p.y, 1e-6);
                    const double along = std::hypot(p.x - b1.x, p.y - b1.y);
                    // The chainages are compared after both go through core::AREALD with 1, not
                    // bit for bit.
                    EXPECT_EQ(core::AREALD(s.branch_chainage, 1), core::AREALD(static_cast<float>(along), 1));
                    // One split point inside the branch gives two lines, the first ending at p.
                    ASSERT_EQ(network.count, 2);
                    EXPECT_NEAR(network.line(1).x.back(), p.x, 1e-6);
                    EXPECT_NEAR(network.line(1).y.back(), p.y, 1e-6);
                }
            }
        }
    }
}

// Main lies along y = 0 with vertices at 0, 100 and 200; Side lies along y = 10 with a vertex at
// 150; Next starts at Main's end. The section is object 7 with ID XS7, so its warnings end with
// that object line.
TEST_F(Network, MeetingsPassedOverAreSaid) {
    struct Case {
        std::string what;
        std::vector<XY> section;
        std::string said;  // empty: no WARNING
    };
    // Across Main 13 times, from x 10 to 130.
    const std::vector<XY> zigzag = {{5, -5}, {15, 5},  {25, -5}, {35, 5},   {45, -5}, {55, 5},   {65, -5},
                                    {75, 5}, {85, -5}, {95, 5},  {105, -5}, {115, 5}, {125, -5}, {135, 5}};
    // The zigzag's 13 segments each cross y = 0, at x 10, 20, ..., 130: the first crossing is
    // taken, 20 to 110 are named, and 120 and 130 are counted as "2 more". The braid crosses Main
    // and Side both at x 100; the meander crosses Main at 45, 55 and 65.
    const std::vector<Case> cases = {
        {"a braid",
         {{100, -5}, {100, 15}},
         "\n\nWARNING - The section meets the branches at 2 places; it is taken at \"Main\" chainage 100.0 "
         "(x 100., y 0.) only, not at \"Side\" chainage 100.0 (x 100., y 10.).\n"
         "   In object 7 (ID \"XS7\") of GIS layer: cuts.mif\n"},
        {"a meander",
         {{40, -5}, {50, 5}, {60, -5}, {70, 5}},
         "\n\nWARNING - The section meets the branches at 3 places; it is taken at \"Main\" chainage 45.0 "
         "(x 45., y 0.) only, not at \"Main\" chainage 55.0 (x 55., y 0.) or \"Main\" chainage 65.0 (x 65., "
         "y 0.).\n"},
        // Crossing Main, then on a vertex of Side: both taken, the third place passed over.
        {"a crossing and a snap",
         {{150, -5}, {150, 5}, {150, 10}, {160, 15}, {160, 5}},
         "\n\nWARNING - The section meets the branches at 3 places; it is taken at \"Main\" chainage 150.0 "
         "(x 150., y 0.) and \"Side\" chainage 150.0 (x 150., y 10.) only, not at \"Side\" chainage 160.0 (x "
         "160., y 10.).\n"},
        {"a zigzag across 13 times: ten passed over named, the rest counted", zigzag,
         "meets the branches at 13 places; it is taken at \"Main\" chainage 10.0 (x 10., y 0.) only, not at "
         "\"Main\" chainage 20.0 (x 20., y 0.), \"Main\" chainage 30.0 (x 30., y 0.), "},
        {"a zigzag: the end", zigzag, ", \"Main\" chainage 110.0 (x 110., y 0.) or 2 more.\n   In object 7"},
        {"a vertex on the junction of two branches", {{200, -5}, {200, 0}}, ""},
        {"one meeting", {{100, -5}, {100, 5}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        branches = BranchTable{};
        sections = CrossSectionTable{};
        addBranch(makeBranch("Main", {{0, 0}, {100, 0}, {200, 0}}));
        addBranch(makeBranch("Side", {{0, 10}, {150, 10}, {200, 10}}));
        addBranch(makeBranch("Next", {{200, 0}, {300, 0}}));
        sections.layer_name = {"cuts.mif"};
        CrossSectionRecord s = makeSection(c.section);
        s.layer_index = 1;
        s.object_number = 7;
        s.name = "XS7";
        addSection(s);
        output();
        xs_snap_sections(branches, sections);
        const std::string out = output();
        if (c.said.empty()) {
            EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
        } else {
            EXPECT_NE(out.find(c.said), std::string::npos) << out;
        }
        // The meetings taken stay as they were.
        EXPECT_EQ(sections.section(1).branch_index, c.what == "a crossing and a snap" ? 2 : 1);
    }
    // After the last case, one meeting, Side has no crossing.
    EXPECT_EQ(branches.branch(2).n_cross, 0);
}

// Main is cut at chainages 10.2 and 10.9, both named Main_00010. Network objects follow branch
// order, with two lines for each cut branch, which gives the object numbers in the expected
// warning: Trib 1-2 and 3-4, the unnamed 5-8, MainChannel 9-10, Main 11-13.
TEST_F(Network, RepeatedNamesInALayerWrittenAreSaid) {
    addBranch(makeBranch("Trib", {{0, 0}, {100, 0}}));
    addBranch(makeBranch("Trib", {{0, 10}, {100, 10}}));
    addBranch(makeBranch("", {{0, 20}, {100, 20}}));
    addBranch(makeBranch("", {{0, 30}, {100, 30}}));
    addBranch(makeBranch("MainChannel", {{0, 40}, {100, 40}}));  // said as the cut's repeats only
    addBranch(makeBranch("Main", {{200, 0}, {300, 0}}));
    addConnector({{100, 0}, {100, 10}});
    addConnector({{100, 10}, {100, 20}});  // connectors share their blank name
    for (const double y : {0, 10, 20, 30, 40}) addSection(makeSection({{50, y - 1}, {50, y + 1}}));
    for (const double x : {210.2, 210.9}) addSection(makeSection({{x, -1}, {x, 1}}));
    branches.branch(2).layer_index = 2;
    branches.layer_count = 2;
    branches.layer_name = {" 1d_br_a.mif", " 1d_br_b.mif"};
    const std::filesystem::path before = std::filesystem::current_path();
    // Works inside the temporary folder so that the relative layer names land there; the old
    // folder is restored at the end.
    std::filesystem::current_path(dir.path());
    snapAndSplit();
    output();
    // Connectors' blank names are not listed among the repeats.
    xs_write_nwk(network, "1d_nwk_xs.mif");
    const std::string xs = output();
    EXPECT_NE(xs.find("\n\nWARNING - Network line names repeat in the 1d_nwk layer 1d_nwk_xs.mif: \"Trib_0\" "
                      "(objects 1 and 3), \"Trib_00050\" (objects 2 and 4), \"_0\" (objects 5 and 7), "
                      "\"_00050\" (objects 6 and 8), \"Main_00010\" (objects 12 and 13).\n\nFinished writing "
                      "1d_nwk file.\n"),
              std::string::npos)
        << xs;
    // Per branch layer: the two Tribs lie in different layers.
    xs_write_nwk_files(network, branches, false, false, "");
    // In layer a's file the second Trib's lines are absent, so the later objects shift down by two
    // and Trib no longer repeats; layer b's file gets no warning.
    const std::string egc = output();
    EXPECT_NE(egc.find("\n\nWARNING - Network line names repeat in the 1d_nwk layer 1d_nwk_a.mif: \"_0\" "
                       "(objects 3 and 5), \"_00050\" (objects 4 and 6), \"Main_00010\" (objects 10 and "
                       "11).\n"),
              std::string::npos)
        << egc;
    EXPECT_EQ(egc.find("1d_nwk_b.mif:"), std::string::npos) << egc;
    std::filesystem::current_path(before);
}

// ---- form-loss regions --------------------------------------------------------------------

class FlcRegions : public Network {
protected:
    // Five branches and a connector, and no sections, so six lines: L at x 5, 15 and 25, Out,
    // West, then the connector.
    void SetUp() override {
        Network::SetUp();
        // Four lines starting at (5,5), (15,5), (25,5) and (-12,5); one that crosses the square
        // but starts outside it; a connector starting inside.
        for (double x : {5.0, 15.0, 25.0}) addBranch(makeBranch("L", {{x, 5}, {x + 1, 50}}));
        addBranch(makeBranch("Out", {{40, 5}, {0, 5}}));
        addBranch(makeBranch("West", {{-12, 5}, {-12, 50}}));
        addConnector({{6, 6}, {6, 60}});
        snapAndSplit();
    }
    // Writes a MIF/MID pair with one FLC column: each ring is a one-polygon region with its
    // record, followed by a point and a line object with their own records, which the reader is
    // expected to pass over.
    void writeRegions(const std::string& name, const std::vector<std::vector<XY>>& rings,
                      const std::vector<std::string>& records) {
        std::string mif =
            "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nColumns 1\n  FLC Float\nData\n\n";
        for (const auto& ring : rings) {
            mif += "Region 1\n  " + std::to_string(ring.size()) + "\n";
            for (const XY& p : ring) mif += std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
        }
        mif += "Point 1 1\nLine 0 0 1 1\n";
        std::string mid;
        for (const std::string& r : records) mid += r + "\n";
        mid += "9\n9\n";
        write(name + ".mif", mif);
        write(name + ".mid", mid);
    }
};

TEST_F(FlcRegions, SharedAmongTheLinesStartingInsideWhateverTheRingOrder) {
    // The square (0,0)-(30,10) digitised from two corners in both directions.
    const std::vector<std::vector<XY>> rings = {
        {{0, 0}, {30, 0}, {30, 10}, {0, 10}, {0, 0}},
        {{0, 0}, {0, 10}, {30, 10}, {30, 0}, {0, 0}},
        {{30, 10}, {0, 10}, {0, 0}, {30, 0}, {30, 10}},
        {{30, 10}, {30, 0}, {0, 0}, {0, 10}, {30, 10}},
    };
    for (std::size_t r = 0; r < rings.size(); ++r) {
        // Form losses are reset for each ring, because reading a region adds to the lines' values,
        // as the sums in the overlap test show.
        for (int i = 1; i <= network.count; ++i) network.line(i).Form_Loss = 0.0f;
        writeRegions("sq", {rings[r]}, {"0.8"});
        xs_read_flc(file("sq.mif"), network);
        std::vector<float> got;
        for (int i = 1; i <= network.count; ++i) got.push_back(network.line(i).Form_Loss);
        // 0.8 shared over the four lines starting inside (the three L lines and the connector) is
        // 0.2 each; Out starts at x 40 and West at -12, both outside.
        EXPECT_EQ(got, (std::vector<float>{0.2f, 0.2f, 0.2f, 0.0f, 0.0f, 0.2f})) << "ring " << r;
    }
    const std::string out = output();
    EXPECT_NE(out.find("\nOpening FLC file " + file("sq.mif")), std::string::npos);
    EXPECT_NE(out.find("\n\nLoading FLC polygons from from " + file("sq.mif") +
                       "\n\nSearching for region objects...\n\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\n\nRegion 1 with "), std::string::npos);
}

TEST_F(FlcRegions, NegativeValuesOverlapsAndEmptyRegions) {
    writeRegions("r",
                 {{{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}},
                  {{10, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 0}},
                  {{100, 100}, {110, 100}, {110, 110}, {100, 100}},
                  // A region reaching west of x = -10 tells the westernmost line correctly.
                  {{-20, 0}, {-5, 0}, {-5, 10}, {-20, 10}, {-20, 0}}},
                 {"-0.4", "0.6", "0.5", "0.1"});
    xs_read_flc(file("r.mif"), network);
    EXPECT_FLOAT_EQ(network.line(1).Form_Loss, 0.4f);
    EXPECT_FLOAT_EQ(network.line(2).Form_Loss, 0.4f + 0.3f);
    EXPECT_FLOAT_EQ(network.line(3).Form_Loss, 0.3f);
    EXPECT_FLOAT_EQ(network.line(5).Form_Loss, 0.1f);
    EXPECT_FLOAT_EQ(network.line(6).Form_Loss, 0.4f);  // the connector counts too
    EXPECT_NE(output().find("\n\nWARNING - No network lines start within region object.\n"
                            "  XY of first polygon vertex is: 100., 100.\n"),
              std::string::npos);
}

TEST_F(FlcRegions, Failures) {
    const std::vector<XY> square = {{0, 0}, {30, 0}, {30, 10}, {0, 10}, {0, 0}};
    struct Case {
        std::string record, message;
    };
    // The records are read from a Char(10) column: 0, 0.00005 and a bare comma all count as no
    // value, and text fails to read; each ends the run.
    for (const Case& c : std::vector<Case>{
             {"0", "\n\nERROR - No FLC value specified on region.\n"},
             {"0.00005", "ERROR - No FLC value specified on region."},
             {",", "ERROR - No FLC value specified on region."},
             {"\"Weir\"",
              "\n\nERROR - Reading following line in 1d_FLC file:\n\n\"Weir\"\n\n"
              "   In attribute 1 \"FLC\" of object 1 of GIS layer: "},
         }) {
        std::string mif =
            "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nColumns 1\n  FLC Char(10)\nData\n\n"
            "Region 1\n  5\n0 0\n30 0\n30 10\n0 10\n0 0\n";
        write("f.mif", mif);
        write("f.mid", c.record + "\n");
        const std::string out = fatal([&] { xs_read_flc(file("f.mif"), network); });
        EXPECT_NE(out.find(c.message), std::string::npos) << c.record << "\n" << out;
        // Unit and GIS state is reset and reinitialised after each fatal exit, so that the next
        // read starts as SetUp left it.
        core::resetUnits();
        gis::resetGisCommon();
        gis::gisInitialise(-1, "gridmorph", "", "");
    }
    // Two overlapping regions whose losses, each within range, add up past it on the lines
    // starting in both.
    writeRegions("big", {square, square}, {"-3e38", "-3e38"});
    const std::string big = fatal([&] { xs_read_flc(file("big.mif"), network); });
    EXPECT_NE(big.find("\n\nERROR - The form losses added to network line 1 pass the single-precision range "
                       "(region 2).\n"),
              std::string::npos)
        << big;
    core::resetUnits();
    gis::resetGisCommon();
    gis::gisInitialise(-1, "gridmorph", "", "");
    // One region of two polygons, which the reader refuses.
    write("m.mif",
          "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nColumns 1\n  FLC Float\nData\n\n"
          "Region 2\n  4\n0 0\n1 0\n1 1\n0 0\n  4\n5 5\n6 5\n6 6\n5 5\n");
    write("m.mid", "0.5\n");
    EXPECT_NE(fatal([&] { xs_read_flc(file("m.mif"), network); })
                  .find("\n\nERROR - Multiple region objects not yet supported.  Please disaggregate / "
                        "remove holes.\n"),
              std::string::npos);
}

// ---- network layers ---------------------------------------------------------------------------

TEST(NetworkDataLine, NumberFormsAndBendiness) {
    // With 3 decimals, form and exit losses of 0.0005 print as 0.001. With 6 decimals and the flag
    // set, three more fields follow: the line's length 10 (5 + 5 along the two 3-4-5 legs), the
    // distance between its ends 6, and their ratio 10/6 = 1.667.
    NetworkLineRecord l;
    l.ID = "Creek_00150";
    l.Type = "S";
    l.Ignore = "F";
    l.UCS = "T";
    l.n_or_n_F = 0.03f;
    l.US_Invert = l.DS_Invert = -99999.0f;
    l.Form_Loss = 0.0005f;
    l.Exit_Loss = 0.0005f;
    l.Conn_No = 123456789;
    l.nvert = 3;
    l.x = {0, 3, 6};
    l.y = {0, 4, 0};
    bool zero = false;
    EXPECT_EQ(
        networkDataLine(l, 3, false, zero),
        "\"Creek_00150\",\"S\",\"F\",\"T\",     0.000,     0.030,-99999.000,-99999.000,     0.001,     0.000,"
        "\"\",\"\",123456789,     0.000,     0.000,       0,     0.000,     0.000,     0.000,     0.001");
    const std::string egc = networkDataLine(l, 6, true, zero);
    EXPECT_NE(egc.find(",  0.000500,    10.000,     6.000,     1.667"), std::string::npos) << egc;
    EXPECT_FALSE(zero);
    l.x = {0, 3, 0};
    // Both ends are at (0, 0): the distance is 0, the ratio prints as 0, and zero is set.
    const std::string loop = networkDataLine(l, 6, true, zero);
    EXPECT_NE(loop.find(",    10.000,     0.000,     0.000"), std::string::npos) << loop;
    EXPECT_TRUE(zero);
}

// As expected here, a "1d_branches_" or "1D_BR_" prefix becomes "1d_nwk_" and any folder is kept,
// while a name with neither gets "1d_nwk" in front and loses its extension.
TEST(NetworkLayerNames, FromTheBranchLayerPath) {
    EXPECT_EQ(xsNetworkLayerName("f/1d_branches_main.shp"), "f/1d_nwk_main.shp");
    EXPECT_EQ(xsNetworkLayerName("1D_BR_main.mif"), "1d_nwk_main.mif");
    EXPECT_EQ(xsNetworkLayerName("main.shp"), "1d_nwkmain");
    EXPECT_EQ(xsNetworkLayerName("1d_branch_main.shp"), "1d_nwkanch_main.shp");
}

// A path naming the same files in another form, here without ".mif", counts as the same layer, so
// the second note warns that the new layer replaces the earlier one; resetWrittenLayers forgets
// all of them.
TEST_F(Network, LayerWrittenAgainInTheRunIsNamedUntilTheReset) {
    const std::string mif = file("creek.mif");
    noteLayerWritten(mif, "1d_xs");
    EXPECT_EQ(output(), "");
    // The same files under another extension form are the same layer.
    noteLayerWritten(file("creek"), "1d_nwk");
    EXPECT_EQ(output(), "\nWARNING - The 1d_nwk layer " + file("creek") +
                            " replaces the 1d_xs layer written to the same file earlier in this run.\n");
    resetWrittenLayers();
    noteLayerWritten(mif, "1d_xs");
    EXPECT_EQ(output(), "");
}

TEST_F(Network, CommandFileLinesNoKeywordTakesAreNamedAndLeftOut) {
    // Each line, and the warning it gets ("" for none). No layer is named: after the warnings the
    // run ends, and nothing is written.
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"! settings only", ""},
        {"Write XS == Off", ""},
        {"Write NWK == Off", ""},
        {"Raed Grid Z == dem.asc", "Raed Grid Z == dem.asc"},
        {"Set\tXS dx == 2", "Set?XS dx == 2"},
        {"Output  Nwk == net.mif", "Output  Nwk == net.mif"},
        {"FLC per Unit Length == 0.5", ""},
        // Anything in place of "==" (nothing, "=", ":", "= =") leaves no command.
        {"Branch Bendiness", "Branch Bendiness"},
        {"Branch Bendiness = On", "Branch Bendiness = On"},
        {"Write Check : On", "Write Check : On"},
        {"Read GIS XS = = cuts.mif", "Read GIS XS = = cuts.mif"},
        {"No separator on this line", "No separator on this line"},
        {"==x.mif", "==x.mif"},
        {"  Write Check == Off   ! not wanted", ""},
        {"Raed GIS XS # == cuts.mif", "Raed GIS XS # == cuts.mif"},
    };
    // commandFile builds the file text and the expected warnings, in order, from these lines.
    const gmtest::CommandFile control = gmtest::commandFile(lines, file("net.egc"));
    write("net.egc", control.text);
    // The callback fails the test if it is ever called, since the run must end before any layer is
    // processed.
    const std::string out =
        fatal([&] { xs_build_network(file("net.egc"), [](const core::ControlFile&) { FAIL(); }); });
    EXPECT_EQ(gmtest::warningLines(out), control.warnings) << out;
    EXPECT_TRUE(gmtest::contains(out,
                                 "\n\nERROR - The .egc file names no cross-section or branch layer.  Name "
                                 "one with \"Read GIS XS == <layer>\" or \"Read GIS Branch == <layer>\".\n"))
        << out;
    // Only net.egc is in the folder, so nothing was written.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.str()), {}), 1);
}

class NetworkLayers : public Network {
protected:
    // ogrinfo -al lists every layer's fields and features; it runs in the temporary folder and
    // must exit with status 0.
    std::string ogrinfo(const std::string& path) {
        const gmtest::RunResult r = gmtest::runProgram("/usr/bin/ogrinfo", {"-al", path}, dir.str());
        EXPECT_EQ(r.status, 0) << r.out;
        return r.out;
    }
};

TEST_F(NetworkLayers, XsLayerAsMifAndShapefileReadByOgr) {
    if (!gmtest::haveTool("ogrinfo")) GTEST_SKIP() << "ogrinfo is not installed";
    creekExample();
    snapAndSplit();
    // A projection string is set before writing so that the shapefile gets a .prj holding it,
    // checked below with a trailing newline.
    gis::shpProjection() =
        "PROJCS[\"test\",GEOGCS[\"GCS_GDA_1994\",DATUM[\"D_GDA_1994\",SPHEROID[\"GRS_1980\","
        "6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
        "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],"
        "PARAMETER[\"False_Northing\",10000000.0],PARAMETER[\"Central_Meridian\",153.0],"
        "PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";
    xs_write_nwk(network, file("1d_nwk_creek.mif"));
    // A .shp name gives files with _L added to the base name, as the paths read below show.
    xs_write_nwk(network, file("1d_nwk_creek.shp"));
    const std::string mif = gmtest::readFile(file("1d_nwk_creek.mif"));
    EXPECT_NE(mif.find("   Pen (2,59,255)\n"), std::string::npos);
    EXPECT_NE(mif.find("   Pen (2,3,16711680)\n"), std::string::npos);
    EXPECT_NE(mif.find("  ID Char(12)\n"), std::string::npos);
    EXPECT_NE(mif.find("  Exit_Loss Float\n"), std::string::npos);
    // Both forms must hold the same four lines with the same fields and values, including the
    // geometry of the creek's middle piece and of the connector.
    for (const std::string& path : {file("1d_nwk_creek.mif"), file("1d_nwk_creek_L.shp")}) {
        const std::string out = ogrinfo(path);
        EXPECT_NE(out.find("Feature Count: 4"), std::string::npos) << out;
        EXPECT_NE(out.find("ID: String (12.0)"), std::string::npos) << out;
        EXPECT_NE(out.find("Conn_No: Integer"), std::string::npos) << out;
        EXPECT_NE(out.find("Exit_Loss: Real"), std::string::npos) << out;
        EXPECT_NE(out.find("ID (String) = Creek_00150"), std::string::npos) << out;
        EXPECT_NE(out.find("US_Invert (Real) = -99999"), std::string::npos) << out;
        EXPECT_NE(out.find("Form_Loss (Real) = 0.3"), std::string::npos) << out;
        EXPECT_NE(out.find("LINESTRING (1150 5000,1200 5000,1300 5000)"), std::string::npos) << out;
        EXPECT_NE(out.find("LINESTRING (1400 5000,1450 5050,1500 5000)"), std::string::npos) << out;
    }
    EXPECT_EQ(gmtest::readFile(file("1d_nwk_creek_L.prj")), gis::shpProjection() + "\n");
    EXPECT_NE(ogrinfo(file("1d_nwk_creek_L.shp")).find("Transverse Mercator"), std::string::npos);
}

// There are three branch layers: a in the folder gis, b, and c, which holds no branch. With the
// third argument true, each layer gets its own 1d_nwk file with a Sinuosity_Index field; c's file
// is written empty as "1d_nwk c.mif".
TEST_F(NetworkLayers, EgcLayersPerBranchLayerOrUnderOneName) {
    if (!gmtest::haveTool("ogrinfo")) GTEST_SKIP() << "ogrinfo is not installed";
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    creekExample();
    addBranch(makeBranch("Second", {{0, 0}, {0, 10}}));
    branches.branch(2).layer_index = 2;
    branches.layer_count = 3;
    // Paths as held from "==" lines with one blank: a folder defeats the prefix tests.
    branches.layer_name = {" gis/1d_br_a.shp", " 1d_branches_b.mif", " c.shp"};
    // The gis folder must exist before layer a's file is written into it.
    std::filesystem::create_directory("gis");
    snapAndSplit();
    // Exit loss 0.05 on every line, read back from layer a.
    for (int i = 1; i <= network.count; ++i) network.line(i).Exit_Loss = 0.05f;
    xs_write_nwk_files(network, branches, true, false, "");
    EXPECT_TRUE(gmtest::fileExists(file("gis/1d_nwk1d_br_a.mif")));
    const std::string a = ogrinfo(file("gis/1d_nwk1d_br_a.mif"));
    // Layer a holds the three creek pieces and the connector, which is in layer 1; layer b holds
    // the single straight Second line, whose sinuosity is 1.
    EXPECT_NE(a.find("Feature Count: 4"), std::string::npos) << a;
    EXPECT_NE(a.find("Exit_Loss (Real) = 0.05"), std::string::npos) << a;
    EXPECT_NE(a.find("Sinuosity_Index: Real"), std::string::npos) << a;
    const std::string b = ogrinfo(file("1d_nwk_b.mif"));
    EXPECT_NE(b.find("Feature Count: 1"), std::string::npos) << b;
    EXPECT_NE(b.find("Sinuosity_Index (Real) = 1"), std::string::npos) << b;
    EXPECT_NE(ogrinfo(file("1d_nwk c.mif")).find("Feature Count: 0"), std::string::npos);

    // Under one name, all.shp, all five lines go into one file, without Sinuosity_Index.
    xs_write_nwk_files(network, branches, false, true, file("all.shp"));
    const std::string all = ogrinfo(file("all_L.shp"));
    EXPECT_NE(all.find("Feature Count: 5"), std::string::npos) << all;
    EXPECT_EQ(all.find("Sinuosity_Index"), std::string::npos);
    EXPECT_EQ(network.line(5).layer_index, 1);
    const std::string out = output();
    EXPECT_NE(out.find("\n\nWriting 3 1d_nwk files.\n\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n\nUsing user-specfied output file: " + file("all.shp")), std::string::npos);
    std::filesystem::current_path(before);
}

}  // namespace
}  // namespace gm::network
