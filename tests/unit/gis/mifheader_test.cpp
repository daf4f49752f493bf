// MIF header helpers: the CoordSys line and its comparable form, the "Data" and "Columns"
// searches, attribute definitions, copying a header, and the two layer dispatchers.
#include "gis/mifheader.h"

#include <gtest/gtest.h>

#include <string>

#include "core/units.h"
#include "mif_fixture.h"
#include "support/testutil.h"

namespace gm::gis::mifheader_test {
namespace {

using gmtest::readFile;
using gmtest::TempDir;
using gmtest::writeFile;

using MifHeaderTest = MifFixture;

// The CoordSys line ends in blanks, the attribute name Water_data holds the word data, and three
// blanks stand before Char(20); the tests below read each back: the blanks after CoordSys are
// dropped, the Data search stops early, and the type keeps two of the three blanks.
const std::string kHeader =
    "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n"
    "CoordSys Earth Projection 8, 116, \"m\", 147, 0, 0.9996, 500000, 10000000   \n"
    "Columns 2\n  Depth Float\n  Water_data   Char(20)\nData\n\nPoint 1 2\n";

// Opens a file with the given text for reading and returns its unit.
int openWith(const TempDir& dir, const std::string& name, const std::string& text) {
    // The text is written in full before the unit is opened for input; OPENFREEUNIT puts the
    // number of the unit it opens into unit, so the 0 set first is only a starting value.
    writeFile(dir.file(name), text);
    int unit = 0;
    core::OPENFREEUNIT(unit, "I ", dir.file(name));
    return unit;
}

// Reads one line at the unit's current place and ignores whether the read worked; the tests use it
// to see where a search left the unit, or to step over a line.
std::string nextLine(int unit) {
    std::string line;
    (void)core::unitFile(unit).readLine(line);
    return line;
}

// Per the expected value, the comparable form is upper case with every blank, tab and quote of
// either kind removed, so lines differing only in these compare equal, while a line with other or
// fewer numbers does not.
TEST(GisNormaliseProjection, CaseBlanksTabsAndQuotesDoNotCount) {
    const std::string a = "CoordSys Earth Projection 8, 116, \"m\", 147, 0, 0.9996, 500000, 10000000";
    const std::string b = "  coordsys earth\tprojection 8,116,'m',147,0,0.9996,500000,10000000  ";
    EXPECT_EQ(gisNormaliseProjection(a), "COORDSYSEARTHPROJECTION8,116,M,147,0,0.9996,500000,10000000");
    EXPECT_EQ(gisNormaliseProjection(a), gisNormaliseProjection(b));
    EXPECT_NE(gisNormaliseProjection(a),
              gisNormaliseProjection("CoordSys Earth Projection 8, 116, \"m\", 149"));
}

TEST_F(MifHeaderTest, CoordSysLineOfAnOpenFileAndOfANamedFile) {
    TempDir dir;
    int unit = openWith(dir, "a.mif", kHeader);
    // The returned line has its trailing blanks cut off, and the unit is left on the line after
    // it.
    EXPECT_EQ(mifFindCoordSys(unit),
              "CoordSys Earth Projection 8, 116, \"m\", 147, 0, 0.9996, 500000, 10000000");
    EXPECT_EQ(nextLine(unit), "Columns 2");  // left after the line found
    core::CLOSER(unit);
    unit = openWith(dir, "b.mif", "Version 300\nColumns 1\n");
    // Output is drained first so the check after the search sees only what the search printed: a
    // file without a CoordSys line gives an empty string and no message.
    output();
    EXPECT_EQ(mifFindCoordSys(unit), "");
    EXPECT_EQ(output(), "");
    core::CLOSER(unit);

    EXPECT_EQ(mifReadCoordSysLine(dir.file("a.mif")),
              "CoordSys Earth Projection 8, 116, \"m\", 147, 0, 0.9996, 500000, 10000000");
    // Through a file name, a file with no CoordSys line silently yields the fallback line, while a
    // file that does not exist also prints warning 0307 and waits for Enter.
    EXPECT_EQ(mifReadCoordSysLine(dir.file("b.mif")), kMifFallbackCoordSys);
    output();
    EXPECT_EQ(mifReadCoordSysLine(dir.file("none.mif")), kMifFallbackCoordSys);
    // One empty line, the two warning lines, then the pause.
    const std::string out = output();
    EXPECT_EQ(out.substr(0, out.find("\nPress Enter to Continue")),
              "\nWARNING 0307 - No MapInfo Projection or mif header file " + dir.file("none.mif") +
                  " found.\n               Non-Earth Coordinates will be used.  [mifReadCoordSysLine]\n");
    EXPECT_NE(out.find("Press Enter to Continue"), std::string::npos);
    EXPECT_EQ(kMifFallbackCoordSys.size(), 73u);
}

TEST_F(MifHeaderTest, DataAndColumnsSearches) {
    TempDir dir;
    int unit = openWith(dir, "a.mif", kHeader);
    mifFindData(unit);
    // "Data" is found as part of a word: the attribute line Water_data ends the search.
    EXPECT_EQ(nextLine(unit), "Data");
    int count = 0;
    // mifReadColumns finds the Columns line although the unit already stands past it, and leaves
    // the unit on the first attribute line, which the two reads below take in order.
    EXPECT_TRUE(mifReadColumns(unit, count));
    EXPECT_EQ(count, 2);
    GisAttributeDef def;
    mifReadAttributeDefinition(unit, def);
    EXPECT_EQ(def.name, "Depth");
    EXPECT_EQ(def.type, "Float");
    mifReadAttributeDefinition(unit, def);
    EXPECT_EQ(def.name, "Water_data");
    // One blank after the name is taken as the separator, so the other two blanks before Char(20)
    // stay at the front of the type.
    EXPECT_EQ(def.type, "  Char(20)");
    core::CLOSER(unit);
    mifFindData(0);  // no unit: nothing happens

    unit = openWith(dir, "c.mif", "Version 300\nColumns\n");
    output();
    count = -1;
    // A Columns line with no number fails with warning 0314 and leaves count as it was, so callers
    // must test the result rather than the count.
    EXPECT_FALSE(mifReadColumns(unit, count));
    EXPECT_EQ(count, -1);
    EXPECT_NE(output().find("\nWARNING 0314 - Problems reading number of attributes in .mif file\n"),
              std::string::npos);
    core::CLOSER(unit);
    unit = openWith(dir, "d.mif", "Version 300\nPoint 1 2\n");
    output();
    // With no Columns line at all the failure is warning 0315 instead.
    EXPECT_FALSE(mifReadColumns(unit, count));
    EXPECT_NE(
        output().find("\nWARNING 0315 - Problems finding start of attribute definitions in .mif file\n"),
        std::string::npos);
    // A missing Data line is fatal rather than a warning; fatal runs the call and returns what it
    // printed.
    std::string out = fatal([&] { mifFindData(unit); });
    EXPECT_NE(out.find("\nERROR 0313 - Could not find start of \"Data\" block in .mif file.\n"),
              std::string::npos);
    unit = openWith(dir, "e.mif", "Columns 1\n");  // the fatal exit closed every file
    // Steps over the Columns line so the definition read meets the end of the file, which is fatal
    // error 0316.
    nextLine(unit);
    out = fatal([&] { mifReadAttributeDefinition(unit, def); });
    EXPECT_NE(out.find("ERROR 0316 - Could not read attribute definitions in .mif file"), std::string::npos);
}

TEST_F(MifHeaderTest, CopyHeaderStopsBeforeColumns) {
    TempDir dir;
    int in = openWith(dir, "a.mif", kHeader);
    int out = 0;
    core::OPENFREEUNIT(out, "O ", dir.file("copy.mif"));
    output();
    // The header is copied line by line up to, but not including, the Columns line, with the
    // CoordSys line's trailing blanks dropped, and one progress line names both units.
    mifCopyHeader(in, out);
    EXPECT_EQ(output(), "Copying header info from file unit " + std::to_string(in) + " to " +
                            std::to_string(out) + "...\n");
    core::CLOSER(out);
    EXPECT_EQ(readFile(dir.file("copy.mif")),
              "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n"
              "CoordSys Earth Projection 8, 116, \"m\", 147, 0, 0.9996, 500000, 10000000\n");
    core::CLOSER(in);
    // Without a Columns line the whole file is copied.
    in = openWith(dir, "b.mif", "Version 300\nData\n");
    core::OPENFREEUNIT(out, "O ", dir.file("copy2.mif"));
    mifCopyHeader(in, out);
    core::CLOSER(out);
    EXPECT_EQ(readFile(dir.file("copy2.mif")), "Version 300\nData\n");
}

TEST(MifIsTransformLine, TheFirstWordInAnyCase) {
    // The first word must be Transform in any case, ended by a blank, tab, comma or the line's
    // end; a longer or shorter word, the word later in the line, or an empty line does not count.
    for (const char* line :
         {"Transform 1, 1, 0, 0", "  transform 1 1 0 0", "\tTRANSFORM", "Transform,1,1,0,0"})
        EXPECT_TRUE(mifIsTransformLine(line)) << line;
    for (const char* line : {"Transforms 1, 1, 0, 0", "CoordSys Transform 1, 1, 0, 0", "", "  Trans 1 1 0 0"})
        EXPECT_FALSE(mifIsTransformLine(line)) << line;
}

TEST_F(MifHeaderTest, CopyHeaderLeavesOutATransformLine) {
    // The objects written after the copy hold their coordinates as read through the clause.
    TempDir dir;
    int in = openWith(dir, "t.mif",
                      "Version 300\nCoordSys NonEarth Units \"m\"\n  Transform 1, 1, 335000, 6252000\n"
                      "Columns 1\n  ID Integer\nData\n");
    int out = 0;
    core::OPENFREEUNIT(out, "O ", dir.file("copy.mif"));
    mifCopyHeader(in, out);
    core::CLOSER(out);
    core::CLOSER(in);
    // Both the Transform line and everything from the Columns line on are left out of the copy.
    EXPECT_EQ(readFile(dir.file("copy.mif")), "Version 300\nCoordSys NonEarth Units \"m\"\n");
}

TEST_F(MifHeaderTest, LayerDispatchers) {
    TempDir dir;
    // Layer 2 is made a MIF layer by hand: its format is set and its header given an open unit.
    GisLayerEntry& slot = gisLayer(2);
    slot.gisLayerFormat = kGisFormatMif;
    gisLayerHeader(2).mifUnit = openWith(dir, "a.mif", kHeader);
    int count = 0;
    EXPECT_TRUE(gisGotoBeginningOfAttributes(2, count));
    EXPECT_EQ(count, 2);
    // The definition read through the dispatcher lands in the shared gisCommon().gisAttributeDef,
    // not in a variable of the caller.
    gisReadAttributeDefinition(2);
    EXPECT_EQ(gisCommon().gisAttributeDef.name, "Depth");
    EXPECT_EQ(gisCommon().gisAttributeDef.type, "Float");

    const std::string contact = std::string(gisSupportContact());
    std::string out = fatal([&] { gisGotoBeginningOfAttributes(0, count); });
    EXPECT_EQ(out.substr(0, out.find('\n')),
              "Should not be here gisGotoBeginningOfAttributes[gisID=0] - please contact " + contact + ".");
    // An id of -1 is reported as gisID=0, the same as an id of 0.
    out = fatal([] { gisReadAttributeDefinition(-1); });
    EXPECT_EQ(out.substr(0, out.find('\n')),
              "Should not be here gisReadAttributeDefinition[gisID=0] - please contact " + contact + ".");
    // For a layer whose format is not MIF, the message names the function in brackets instead of
    // the layer id and is followed by the pause.
    slot.gisLayerFormat = kGisFormatShp;
    out = fatal([&] { gisGotoBeginningOfAttributes(2, count); });
    EXPECT_EQ(out.substr(0, out.find("\n\nPress")),
              "\nShould not be here [gisGotoBeginningOfAttributes] - please contact " + contact + ".");
    out = fatal([] { gisReadAttributeDefinition(2); });
    EXPECT_NE(out.find("\nShould not be here [gisReadAttributeDefinition] - please contact "),
              std::string::npos);
}

}  // namespace
}  // namespace gm::gis::mifheader_test
