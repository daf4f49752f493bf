// The tables and the two layer readers: branches and X connectors with their chainages and
// boxes, cut-line and 1d_tab sections, attribute edge cases (empty values, quotes, a slash inside
// a quoted value), MIF/MID layers and their shapefile twins, several layers in turn, capacities,
// and each read error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/gridframe.h"
#include "driver/gridncols.h"
#include "network/branch_reader.h"
#include "network/records.h"
#include "network/section_reader.h"
#include "network_fixture.h"
#include "support/fixtures.h"

namespace gm::network {
namespace {

// Resolves a file under the network folder of the test data through gmtest::dataPath. The MIF and
// shapefile variants of a layer are both looked up this way, by name.
std::string fixture(const std::string& name) { return gmtest::dataPath("network/" + name); }

// Holds one branch table, one connector table and one section table, shared by every read in a
// test, so layers read in turn append to the same tables. freshLayers restores the units and GIS
// state after a read that ends the run.
class Readers : public NetworkFixture {
protected:
    void SetUp() override { NetworkFixture::SetUp(); }
    // Raises layer_count before the reader runs. Records from the first call therefore carry
    // layer_index 1 and those from a second call carry 2, as SecondBranchLayerFollowsTheFirst
    // expects. Connectors come out of the same pass as the branches, into their own table.
    void readBranches(const std::string& path) {
        ++branches.layer_count;
        xs_read_branches(path, branches, connectors);
    }
    // Same order as readBranches: the count rises first. After the 150 calls in
    // LongBranchesAndManyLayersGrowTheTables, the last section carries layer_index 150 and
    // layer_name holds 150 entries.
    void readSections(const std::string& path) {
        ++sections.layer_count;
        xs_read_sections(path, sections);
    }
    // A MIF header with the given column lines, then the objects.
    static std::string mif(const std::vector<std::string>& columns, const std::string& objects) {
        // The header gives the column count from columns.size(), then lists each column indented
        // by two spaces, then "Data" and a blank line before the objects. The delimiter is a
        // comma, matching the .mid records the tests write; for example, kBranchColumns yields
        // "Columns 4".
        std::string s = "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nColumns " +
                        std::to_string(columns.size()) + "\n";
        for (const std::string& c : columns) s += "  " + c + "\n";
        return s + "Data\n\n" + objects;
    }
    // One error scenario: the MIF and MID text written to e.mif and e.mid, and a fragment that
    // must appear in the fatal output. Every "<layer>" in the fragment is replaced by the full
    // e.mif path before searching.
    struct FatalCase {
        std::string mifText, midText, message;
    };
    // Each layer, read by `read`, must end the run with its message; tables and layers start
    // afresh for each.
    template <class F>
    void expectFatalCases(const std::vector<FatalCase>& cases, F&& read) {
        // Every case writes over the same e.mif and e.mid, so the files hold only the current
        // case.
        for (const FatalCase& c : cases) {
            write("e.mif", c.mifText);
            write("e.mid", c.midText);
            // Each case starts from empty tables, so counts and capacities left by an earlier case
            // cannot reach it.
            branches = BranchTable{};
            connectors = XConnectorTable{};
            sections = CrossSectionTable{};
            // fatal runs the read and returns the output gathered until the run ends. The expected
            // text is searched for in that output, not compared with the whole of it.
            const std::string out = fatal([&] { read(file("e.mif")); });
            std::string message = c.message;
            // Replaces every occurrence, not only the first; 7 is the length of "<layer>".
            for (std::size_t at; (at = message.find("<layer>")) != std::string::npos;)
                message.replace(at, 7, file("e.mif"));
            EXPECT_NE(out.find(message), std::string::npos) << out;
            // After the fatal exit, units and GIS state are set up again so the next case opens
            // its layer afresh.
            freshLayers();
        }
    }
    // Resets the core units and the GIS common state, then initialises GIS again. Used after each
    // fatal read, before another layer is read.
    void freshLayers() {
        core::resetUnits();
        gis::resetGisCommon();
        gis::gisInitialise(-1, "gridmorph", "", "");
    }
    BranchTable branches;
    XConnectorTable connectors;
    CrossSectionTable sections;
};

// The four branch attributes in read order: name, roughness n, the UCS flag and the form loss. A
// fifth column, when a layer has one, is read as the channel type (see
// FifthAttributeIsTheChannelType).
const std::vector<std::string> kBranchColumns = {"Name Char(20)", "n Float", "UCS Char(5)", "FLC Float"};
// The seven cut-line attributes. With fewer than 12 columns the section reader takes the cut-line
// layout rather than 1d_tab.
const std::vector<std::string> kCutColumns = {"Name Char(30)",      "Distance Float",  "Split_TF Char(5)",
                                              "Extract_TF Char(5)", "Method Char(10)", "Buffer Char(15)",
                                              "Dist Float"};

// xs_init_sections zeroes both counts, empties names and columns and sets split_tf back to true,
// but leaves other fields and the vector size alone. xs_init_branches only resets count and
// max_vertices.
TEST_F(Readers, EmptyingTheTables) {
    sections.sections.resize(3);
    sections.sections[1].name = "kept?";
    sections.sections[1].split_tf = false;
    sections.sections[1].distance = 7.0f;
    sections.sections[1].column[5] = "c6";
    sections.count = 2;
    sections.layer_count = 4;
    // The table holds three records with a count of 2; record 1 lies inside the counted range and
    // is the one inspected.
    xs_init_sections(sections);
    EXPECT_EQ(sections.count, 0);
    EXPECT_EQ(sections.layer_count, 0);
    EXPECT_TRUE(sections.sections[1].name.empty());
    EXPECT_TRUE(sections.sections[1].column[5].empty());
    EXPECT_TRUE(sections.sections[1].split_tf);
    EXPECT_EQ(sections.sections[1].distance, 7.0f);  // other fields stay

    branches.branches.resize(1);
    branches.branches[0].name = "kept";
    branches.count = 1;
    branches.layer_count = 3;
    branches.max_vertices = 9;
    // Unlike the section init, the branch init keeps layer_count at 3 and the stored name.
    // max_vertices becomes -1, below any real vertex count.
    xs_init_branches(branches);
    EXPECT_EQ(branches.count, 0);
    EXPECT_EQ(branches.max_vertices, -1);
    EXPECT_EQ(branches.layer_count, 3);
    EXPECT_EQ(branches.branches[0].name, "kept");
    // Both inits announce themselves, in call order, and nothing else is printed.
    EXPECT_EQ(output(),
              "\nInitialising cross-section array...\n   Done.\n\nInitialising branches...\n   Done.\n");
}

// Both formats of one layer must give the same three branches and one connector. The loop empties
// the tables for each format so that counts start at zero.
TEST_F(Readers, BranchesAndConnectorsOfMifAndShapefileLayersAlike) {
    for (const std::string name : {"branches.mif", "branches.shp"}) {
        SCOPED_TRACE(name);
        branches = BranchTable{};
        connectors = XConnectorTable{};
        readBranches(fixture(name));
        ASSERT_EQ(branches.count, 3);
        ASSERT_EQ(connectors.count, 1);
        // max_vertices is the largest vertex count among the branches read: the Creek's 5.
        EXPECT_EQ(branches.max_vertices, 5);
        EXPECT_EQ(branches.layer_name.at(0), fixture(name));
        EXPECT_EQ(connectors.layer_count, 1);

        const BranchRecord& creek = branches.branch(1);
        EXPECT_EQ(creek.name, "Creek");
        EXPECT_FLOAT_EQ(creek.roughness, 0.03f);
        EXPECT_EQ(creek.ucs, "T");
        EXPECT_FLOAT_EQ(creek.form_loss, 0.9f);
        EXPECT_EQ(creek.channel_type, "S");
        EXPECT_EQ(creek.layer_index, 1);
        // Chainage is the running distance along the polyline. Vertices 100 apart at y 5000 give 0
        // to 400, and the box is 1000 to 1400 in x with zero height.
        EXPECT_EQ(creek.chainage, (std::vector<float>{0, 100, 200, 300, 400}));
        EXPECT_EQ(creek.xmin, 1000.0);
        EXPECT_EQ(creek.xmax, 1400.0);
        EXPECT_EQ(creek.ymin, 5000.0);
        EXPECT_EQ(creek.ymax, 5000.0);

        const BranchRecord& trib = branches.branch(2);
        EXPECT_EQ(trib.name, "Trib / upper");  // quoted: blank and slash inside
        EXPECT_EQ(trib.roughness, 1.0f);       // 0 replaced, with a warning
        EXPECT_EQ(trib.ucs, "F");              // "n"
        EXPECT_EQ(trib.form_loss, -0.5f);
        EXPECT_EQ(trib.nvert, 2);
        EXPECT_EQ(branches.branch(3).ucs, "F");  // "No": only its first character counts
        EXPECT_FLOAT_EQ(branches.branch(3).form_loss, 0.2f);
        EXPECT_EQ(branches.branch(3).roughness, 1.0f);  // empty (MIF) or 0 (shapefile)

        // The polyline named "x" becomes connector 1, not a branch, so connectors are numbered
        // apart from branches.
        const XConnectorRecord& x = connectors.connector(1);
        EXPECT_EQ(x.nvert, 3);
        EXPECT_EQ(x.layer_index, 1);
        EXPECT_EQ(x.x, (std::vector<double>{1400, 1450, 1500}));

        const std::string out = output();
        // The layer path is echoed both when branches are requested and when the GIS layer opens.
        EXPECT_NE(out.find("\nGetting Branches from " + fixture(name) + "\nOpening GIS Layer: "),
                  std::string::npos);
        EXPECT_NE(out.find("\n\nSearching for Lines and Polylines...\n"), std::string::npos);
        // The MIF's point and region among the lines are passed over, each named.
        const std::string passedOver = name == "branches.mif"
                                           ? "\nWARNING - Object is not a line or polyline and is being "
                                             "skipped.\n   In POINT object 2 of "
                                             "GIS layer: " +
                                                 fixture(name) + "\n"
                                           : "";
        // Pins the order: the Creek is announced, then the skipped point (MIF only), then the
        // connector message, which numbers the connector as polyline 1.
        EXPECT_NE(out.find("\n\nPolyline 1 with name \"Creek\"\n" + passedOver +
                           "\nPolyline 1 is an \"x\" connector.\n"),
                  std::string::npos)
            << out;
        // The region warning must appear for the MIF and must be absent for the shapefile twin.
        EXPECT_EQ(
            out.find("   In REGION object 5 of GIS layer: " + fixture(name) + "\n") != std::string::npos,
            name == "branches.mif")
            << out;
        // The roughness warning comes before the announcement of the polyline it concerns.
        EXPECT_NE(out.find("\n\nWARNING - Branch Roughness less than or equal to 0 setting to 1.\n\n"
                           "Polyline 2 with name \"Trib / upper\"\n"),
                  std::string::npos)
            << out;
        // Distances and extents are worked out after every polyline of the layer has been read.
        EXPECT_NE(out.find("\n\nExtracting distances for branches...\n    Done.\n\n\nExtracting extents...\n"
                           "    Done.\n\n"),
                  std::string::npos)
            << out;
        // A four-column layer must not trigger the channel-type notice.
        EXPECT_EQ(out.find("More than four attributes"), std::string::npos);
    }
}

TEST_F(Readers, FifthAttributeIsTheChannelType) {
    // branches5.mif has five columns, so its fifth value fills channel_type.
    readBranches(fixture("branches5.mif"));
    ASSERT_EQ(branches.count, 3);
    EXPECT_EQ(branches.branch(1).channel_type, "R");
    EXPECT_EQ(branches.branch(2).channel_type, "S");  // blank
    EXPECT_EQ(branches.branch(3).channel_type, "SB");
    EXPECT_FLOAT_EQ(branches.branch(1).roughness, 0.05f);
    EXPECT_EQ(branches.branch(2).roughness, 0.0001f);  // the limit itself stays
    EXPECT_EQ(branches.branch(3).roughness, 1.0f);
    EXPECT_EQ(branches.branch(1).ucs, "F");
    EXPECT_EQ(branches.branch(2).ucs, "T");  // "Y"
    EXPECT_EQ(branches.branch(3).ucs, "F");  // "f"
    // The notice is matched exactly as the reader prints it.
    EXPECT_NE(output().find("\n\nMore than four attributes - assuming 5th attribute is channel type.\n"
                            "  This cahouls be a character attribute with a maximum of 4 characters.\n"),
              std::string::npos);
}

// The second layer appends: its branches become records 4 to 6 with layer_index 2. The shapefile's
// first branch reappears as record 4, "Creek".
TEST_F(Readers, SecondBranchLayerFollowsTheFirst) {
    readBranches(fixture("branches5.mif"));
    readBranches(fixture("branches.shp"));
    ASSERT_EQ(branches.count, 6);
    EXPECT_EQ(branches.branch(3).layer_index, 1);
    EXPECT_EQ(branches.branch(4).layer_index, 2);
    EXPECT_EQ(branches.branch(4).name, "Creek");
    // branches5.mif yields no connector, so connector 1 comes from the second layer.
    EXPECT_EQ(connectors.connector(1).layer_index, 2);
    EXPECT_EQ(branches.layer_name.size(), 2u);
    // Branch 1 of branches5.mif has two vertices 10 apart.
    EXPECT_EQ(branches.branch(1).chainage, (std::vector<float>{0, 10}));
    EXPECT_NE(output().find("\n\nPolyline 1 is an \"x\" connector."), std::string::npos);
}

// An empty value takes the value of the line before. Row 2 (",,,") inherits all of "A", 0.04, "T"
// and 0.3; row 3 keeps "C" and "F" but takes roughness and form loss from row 2; row 4, named "x",
// becomes the connector.
TEST_F(Readers, EmptyValuesKeepTheLineBefore) {
    write("b.mif", mif(kBranchColumns, "Line 0 0 1 0\nLine 1 0 2 0\nPline 1\n5 5\nLine 2 0 3 0\n"));
    write("b.mid", "\"A\",0.04,\"T\",0.3\n,,,\n\"C\",,\"F\",\n\"x\",,,\n");
    // A fatal exit here becomes a failure that prints the reader's output, instead of ending the
    // test binary.
    try {
        readBranches(file("b.mif"));
    } catch (const core::FatalExit&) {
        FAIL() << output();
    }
    ASSERT_EQ(branches.count, 3);
    EXPECT_EQ(branches.branch(2).name, "A");
    EXPECT_FLOAT_EQ(branches.branch(2).roughness, 0.04f);
    EXPECT_FLOAT_EQ(branches.branch(3).form_loss, 0.3f);  // a trailing empty value
    // A branch of one vertex: chainage 0, a box of its one point.
    EXPECT_EQ(branches.branch(3).chainage, std::vector<float>{0.0f});
    EXPECT_EQ(branches.branch(3).xmin, 5.0);
    EXPECT_EQ(connectors.count, 1);
}

// One run takes a 50000-vertex branch and 150 section layers, checking that both tables grow to
// hold them.
TEST_F(Readers, LongBranchesAndManyLayersGrowTheTables) {
    std::string objects = "Pline 50000\n";
    for (int i = 0; i < 50000; ++i) objects += std::to_string(i) + " 0\n";
    write("long.mif", mif(kBranchColumns, objects));
    write("long.mid", "\"Long\",0.03,\"T\",0\n");
    write("cut.mif", mif(kCutColumns, "Line 0 -1 0 1\n"));
    write("cut.mid", "\"a\",0,\"T\",\"T\",\"\",\"\",0\n");
    readBranches(file("long.mif"));
    EXPECT_EQ(branches.branch(1).nvert, 50000);
    // Vertices one unit apart along x give a last chainage of 49999.
    EXPECT_EQ(branches.branch(1).chainage.back(), 49999.0f);
    EXPECT_EQ(branches.max_vertices, 50000);
    // The same one-line cut layer read 150 times gives one section per read.
    for (int k = 1; k <= 150; ++k) readSections(file("cut.mif"));
    EXPECT_EQ(sections.count, 150);
    EXPECT_EQ(sections.section(150).layer_index, 150);
    EXPECT_EQ(sections.layer_name.size(), 150u);
}

// Each case must end the run with its message. The first case lacks a fourth column, the second
// has text where n belongs, the third holds a multi-part polyline, and the fourth places a bad
// record on a skipped point.
TEST_F(Readers, BranchReadErrors) {
    expectFatalCases(
        {
            {mif({"Name Char(20)", "n Float", "UCS Char(5)"}, "Line 0 0 1 0\n"), "\"A\",0.03,\"T\"\n",
             "\n\nERROR - Reading following line in branch file:\n\n\"A\",0.03,\"T\"\n\n"
             "   In attribute 4 (the layer has 3) of object 1 of GIS layer: <layer>\n"},
            {mif(kBranchColumns, "Line 0 0 1 0\n"), "\"A\",\"rough\",\"T\",0\n",
             "ERROR - Reading following line in branch file:\n\n\"A\",\"rough\",\"T\",0\n\n"
             "   In attribute 2 \"n\" of object 1 of GIS layer: <layer>\n"},
            {mif(kBranchColumns, "Pline Multiple 2\n2\n0 0\n1 0\n2\n5 5\n6 5\n"), "\"A\",0.03,\"T\",0\n",
             "\n\nERROR - Combined polylines not yet supported.  Please disaggregate.\n"
             "   In object 1 of GIS layer: <layer>\n"},
            // A point or region passes unread, so its bad record is no error; the line after it is.
            {mif(kBranchColumns, "Point 0 0\nLine 0 0 1 0\n"), "\"P\",\"bad\"\n\"L\",x,\"T\",0\n",
             "ERROR - Reading following line in branch file:\n\n\"L\",x,\"T\",0\n\n"
             "   In attribute 2 \"n\" of object 2 of GIS layer: <layer>\n"},
        },
        [&](const std::string& path) { readBranches(path); });
    // An unquoted name with a blank reaches the reader quoted, as one value.
    write("q.mif", mif(kBranchColumns, "Line 0 0 1 0\n"));
    // Only the name is unquoted; the remaining values match a valid record.
    write("q.mid", "Main Creek,0.03,\"T\",0\n");
    readBranches(file("q.mif"));
    EXPECT_EQ(branches.branch(1).name, "Main Creek");
}

// Capacities bound the tables. A third branch against a capacity of 2, or a first connector
// against a capacity of 0, ends the run.
TEST_F(Readers, BranchAndConnectorCapacities) {
    branches.capacity = 2;
    std::string out = fatal([&] { readBranches(fixture("branches5.mif")); });
    EXPECT_NE(out.find("\n\nERROR - More than the allowed number of branches.  Maximmum branches: 2\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(branches.branches.size(), 2u);  // nothing stored beyond the capacity
    // GIS state is reset after the fatal read before the next layer is opened.
    freshLayers();
    branches = BranchTable{};
    // With capacity 0, the layer's first "x" connector is already one too many.
    connectors.capacity = 0;
    out = fatal([&] { readBranches(fixture("branches.mif")); });
    EXPECT_NE(out.find("\n\nERROR - More than the allowed number of x connectors.  Maximmum: 0\n"),
              std::string::npos)
        << out;
}

// Both formats of the cut-line layer must give the same four sections with the same attributes.
TEST_F(Readers, CutLineSectionsOfMifAndShapefileLayers) {
    for (const std::string name : {"cutlines.mif", "cutlines.shp"}) {
        SCOPED_TRACE(name);
        sections = CrossSectionTable{};
        readSections(fixture(name));
        ASSERT_EQ(sections.count, 4);  // the point is passed over
        const CrossSectionRecord& a = sections.section(1);
        EXPECT_EQ(a.name, "XS150");
        // The exact float comparisons hold because each fixture value is exactly representable
        // (2.5, -1, 10).
        EXPECT_EQ(a.distance, 2.5f);
        EXPECT_TRUE(a.split_tf);
        EXPECT_TRUE(a.extract_tf);
        EXPECT_EQ(a.extraction_method, "max");
        EXPECT_EQ(a.buffer_method, "Perpendicular");
        EXPECT_EQ(a.buffer_dist, 10.0f);
        EXPECT_EQ(a.nvert, 2);
        EXPECT_EQ(a.layer_index, 1);
        EXPECT_EQ(a.ymin, 4980.0);
        EXPECT_EQ(a.ymax, 5020.0);
        EXPECT_EQ(a.xmin, 1150.0);

        const CrossSectionRecord& b = sections.section(2);
        EXPECT_TRUE(b.name.empty());
        // A negative Distance is kept as read; the sampling tests use -1 for points at the
        // vertices only.
        EXPECT_EQ(b.distance, -1.0f);
        EXPECT_FALSE(b.split_tf);    // "f"
        EXPECT_FALSE(b.extract_tf);  // "N"
        EXPECT_EQ(b.nvert, 3);
        EXPECT_EQ(b.y, (std::vector<double>{4980, 5000, 5020}));

        const CrossSectionRecord& c = sections.section(3);
        EXPECT_EQ(c.name, "xs/a b");  // quoted slash and blank
        EXPECT_TRUE(c.split_tf);      // "False" and "No" are no N or F
        EXPECT_TRUE(c.extract_tf);
        EXPECT_EQ(c.distance, 0.0f);

        const CrossSectionRecord& d = sections.section(4);
        EXPECT_TRUE(d.name.empty());  // empty first value
        EXPECT_FALSE(d.split_tf);
        EXPECT_TRUE(d.extract_tf);
        EXPECT_EQ(d.buffer_method, "point");

        const std::string out = output();
        // The section reader names the layer once on opening and again when loading.
        EXPECT_NE(out.find("\nOpening cross-section file " + fixture(name) + "\nOpening GIS Layer: "),
                  std::string::npos)
            << out;
        // Fewer than 12 attributes selects the cut-line layout, and the reader lists the
        // attributes it expects.
        EXPECT_NE(out.find("\n\nLess than 12 attributes, expecting cut lines with the following attribute:\n"
                           "    Name - Optional name for output file\n"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("    Buffer_Dist - Distance for use with buffer or perpendicular options.\n\n"
                           "Loading cross-sections from " +
                           fixture(name) + "\n\nSearching for Lines and Polylines...\n"),
                  std::string::npos)
            << out;
        // Only the sections kept are counted: 4, with the point excluded.
        EXPECT_NE(out.find("\n\nFound 4 cross-sections.\n"), std::string::npos) << out;
    }
}

// A section whose vertices all lie at one point is said as it is read, and read as before; ten
// are named, the rest of the layer's counted once it is read. A closed section (its ends equal,
// not its middle) is no such section.
TEST_F(Readers, SectionsOfZeroLengthAreSaid) {
    // The first three objects are an ordinary line, a closed polyline (ends equal, middle apart)
    // that must not be called zero length, and object 3, whose three vertices coincide.
    std::string objects =
        "Line 1150 4980 1150 5020\nPline 3\n1200 4980\n1210 5000\n1200 4980\n"
        "Pline 3\n1300.5 4980.25\n1300.5 4980.25\n1300.5 4980.25\n";
    // One record per object, in object order.
    std::string records =
        "\"a\",0,\"T\",\"T\",\"\",\"\",0\n\"loop\",0,\"T\",\"T\",\"\",\"\",0\n"
        "\"z1\",0,\"T\",\"T\",\"\",\"\",0\n";
    // Adds eleven zero-length lines, objects 4 to 14, at x 1400 and y 4902 to 4912. With object 3,
    // twelve sections have zero length.
    for (int k = 2; k <= 12; ++k) {
        objects += "Line 1400 " + std::to_string(4900 + k) + " 1400 " + std::to_string(4900 + k) + "\n";
        records += "\"z" + std::to_string(k) + "\",0,\"T\",\"T\",\"\",\"\",0\n";
    }
    write("z.mif", mif(kCutColumns, objects));
    write("z.mid", records);
    readSections(file("z.mif"));
    ASSERT_EQ(sections.count, 14);
    // The zero-length section is still stored with all three of its vertices.
    EXPECT_EQ(sections.section(3).nvert, 3);
    const std::string out = output();
    std::string said =
        "\n\nWARNING - The section has zero length (every vertex at x 1300.5, y 4980.25).\n"
        "   In object 3 of GIS layer: " +
        file("z.mif") + "\n";
    // Object k of the loop's lines lies at y 4898 + k; for example, object 4 is at 4902. Objects 3
    // to 12 make the ten named sections.
    for (int k = 4; k <= 12; ++k)
        said += "\nWARNING - The section has zero length (every vertex at x 1400., y " +
                std::to_string(4898 + k) + ".).\n   In object " + std::to_string(k) +
                " of GIS layer: " + file("z.mif") + "\n";
    // Objects 13 and 14 are counted in one closing line, after all sections are read and before
    // the total.
    said += "\nWARNING - ... and 2 more sections of GIS layer: " + file("z.mif") +
            " have zero length.\n\nFound 14 cross-sections.\n";
    EXPECT_NE(out.find(said), std::string::npos) << out;
    // Ten named warnings plus the closing count make 11.
    EXPECT_EQ(gmtest::occurrences(out, "WARNING"), 11) << out;
}

// A 1d_tab layer followed by a cut-line layer; each layer is announced with its own running total.
TEST_F(Readers, TabLayoutAndLayersInTurn) {
    readSections(fixture("tab.mif"));
    readSections(fixture("cutlines.mif"));
    ASSERT_EQ(sections.count, 5);
    const CrossSectionRecord& t = sections.section(1);
    // The backslash in the source path is kept as read.
    EXPECT_EQ(t.name, "csv\\Creek_150.0.csv");
    EXPECT_EQ(t.xs_type, "XZ");
    EXPECT_EQ(t.flags, "M");
    EXPECT_EQ(t.column[0], "x");
    EXPECT_EQ(t.column[2], "n");
    EXPECT_EQ(t.column[5], "");
    EXPECT_EQ(t.distance, 0.5f);  // Z_Increment
    EXPECT_EQ(t.z_maximum, 99.0f);
    // tab.mif gives one section, so the cut-line layer's sections are records 2 to 5 with
    // layer_index 2.
    EXPECT_EQ(sections.section(2).layer_index, 2);
    // layer_name counts from 0, so at(1) is the second layer read.
    EXPECT_EQ(sections.layer_name.at(1), fixture("cutlines.mif"));
    const std::string out = output();
    EXPECT_NE(out.find("\n\nFound 12 or more attributes, expecting GIS layer to be in 1d_tab format.\n"),
              std::string::npos);
    EXPECT_NE(out.find("\n\nFound 1 cross-sections.\n"), std::string::npos);
    EXPECT_NE(out.find("\n\nFound 5 cross-sections.\n"), std::string::npos);
}

TEST_F(Readers, SectionReadErrorsAndCapacity) {
    // The cases cover a missing third column, text in Distance, an empty Distance after an object
    // without geometry, a Dist value beyond float range, and a multi-part polyline.
    expectFatalCases(
        {
            {mif({"Name Char(10)", "Distance Float"}, "Line 0 0 1 0\n"), "\"A\",1\n",
             "\n\nERROR - Reading following line in 1d_xs file:\n\n\"A\",1\n\n"
             "   In attribute 3 (the layer has 2) of object 1 of GIS layer: <layer>\n"},
            {mif(kCutColumns, "Line 0 0 1 0\n"), "\"A\",\"far\",\"T\",\"T\",\"\",\"\",0\n",
             "ERROR - Reading following line in 1d_xs file:\n\n\"A\",\"far\",\"T\",\"T\",\"\",\"\",0\n\n"
             "   In attribute 2 \"Distance\" of object 1 of GIS layer: <layer>\n"},
            // A value that is no finite number, and a null Distance (an empty text where a number
            // belongs), after a line without geometry, which is passed over with a warning.
            {mif(kCutColumns, "Line 0 0 1 0\nNone\nLine 0 0 1 0\n"),
             "\"A\",0,\"T\",\"T\",\"\",\"\",0\n\"B\",0,\"T\",\"T\",\"\",\"\",0\n"
             "\"C\",\"\",\"T\",\"T\",\"\",\"\",0\n",
             "\n\nWARNING - An object without geometry is skipped.\n   In object 2 of GIS layer: <layer>\n\n"
             "ERROR - Reading following line in 1d_xs file:\n\n\"C\",\"\",\"T\",\"T\",\"\",\"\",0\n\n"
             "   In attribute 2 \"Distance\" of object 3 of GIS layer: <layer>\n"},
            {mif(kCutColumns, "Line 0 0 1 0\n"), "\"A\",0,\"T\",\"T\",\"\",\"\",1e39\n",
             "   In attribute 7 \"Dist\" of object 1 of GIS layer: <layer>\n"},
            {mif(kCutColumns, "Pline Multiple 2\n2\n0 0\n1 0\n2\n5 5\n6 5\n"),
             "\"A\",0,\"T\",\"T\",\"\",\"\",0\n",
             "\n\nERROR - Combined polylines not yet supported.  Please disaggregate.\n"
             "   In object 1 of GIS layer: <layer>\n"},
        },
        [&](const std::string& path) { readSections(path); });
    // Capacity 3 against the four sections of cutlines.mif. The fourth section is object 5,
    // because one earlier object is not a section.
    sections = CrossSectionTable{};
    sections.capacity = 3;
    const std::string out = fatal([&] { readSections(fixture("cutlines.mif")); });
    EXPECT_NE(
        out.find("\n\nERROR - More than the allowed number of sections of: 3\n   In object 5 of GIS layer: " +
                 fixture("cutlines.mif") +
                 ", section 4 of the run (at most 3, the cross-section layers read together).\n"),
        std::string::npos)
        << out;
    // Nothing beyond the capacity is stored.
    EXPECT_EQ(sections.sections.size(), 3u);
    // The limit counts the sections of every layer read: the second layer is named.
    sections = CrossSectionTable{};
    // Capacity 6 spans both layers. cutlines.mif fills 4, so the second layer's objects become
    // sections 5 to 7, and its third object breaks the limit.
    sections.capacity = 6;
    write("second.mif", mif(kCutColumns, "Line 0 0 1 1\nLine 0 1 1 2\nLine 0 2 1 3\n"));
    std::string records;
    for (int i = 0; i < 3; ++i) records += "\"A\",0,\"T\",\"T\",\"\",\"\",0\n";
    write("second.mid", records);
    readSections(fixture("cutlines.mif"));
    const std::string second = fatal([&] { readSections(file("second.mif")); });
    EXPECT_NE(second.find("\n\nERROR - More than the allowed number of sections of: 6\n   In object 3 of GIS "
                          "layer: " +
                          file("second.mif") +
                          ", section 7 of the run (at most 6, the cross-section layers read together).\n"),
              std::string::npos)
        << second;
}

// GRIDNCOLS and GRIDNCOLS2 read 0 until readHeaderOnly takes the header of the primary grid; then
// both follow its ncols of 120.
TEST(GridColumnCount, FollowsThePrimaryGridHeader) {
    gmtest::TempDir dir;
    const std::string grid = dir.file("wide.asc");
    std::string row;
    // One row of 120 zeros, matching the ncols in the header.
    for (int c = 0; c < 120; ++c) row += "0 ";
    gmtest::writeFile(
        grid, "ncols 120\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n" + row + "\n");
    driver::OperationOptions options;
    const driver::InputFiles inputs{grid};
    driver::GridFrame frame(options, inputs);
    EXPECT_EQ(driver::GRIDNCOLS(frame), 0);
    EXPECT_EQ(driver::GRIDNCOLS2(frame), 0);
    frame.readHeaderOnly(grid);
    EXPECT_EQ(driver::GRIDNCOLS(frame), 120);
    EXPECT_EQ(driver::GRIDNCOLS2(frame), 120);
}

}  // namespace
}  // namespace gm::network
