// MIF/MID reader: the header rules, object lines, coordinates in the region layout, skipped
// lines, the Delimiter line, files written by other tools, and the errors.
#include "gis/mifreader.h"
#include "gis/mifheader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/freeform.h"
#include "mif_fixture.h"
#include "support/testutil.h"

namespace gm::gis {
namespace {

using gmtest::dataPath;
using gmtest::TempDir;
using gmtest::writeFile;

using MifReaderTest = MifFixture;

const std::string kHeader =
    "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nColumns 1\n  ID Integer\nData\n\n";

// A layer of the given .mif body (after the header) and one .mid record per line of `mid`.
std::string layerWith(const TempDir& dir, const std::string& body, const std::string& mid = "",
                      const std::string& header = kHeader) {
    writeFile(dir.file("t.mif"), header + body);
    writeFile(dir.file("t.mid"), mid);
    return dir.file("t.mif");
}

// Reads every object of the .mif only (no records).
std::vector<ObjectRead> readObjects(const std::string& path, bool allVertices = true,
                                    int maxNodes = 1000000) {
    GisLayerHeader header;
    return readLayer(path, header, allVertices, maxNodes, false);
}

std::vector<double> firstN(const std::vector<double>& v, int n) {
    return std::vector<double>(v.begin(), v.begin() + n);
}

TEST_F(MifReaderTest, ObjectLinesAndCoordinates) {
    TempDir dir;
    const std::string body =
        "  pline multiple 2\n  2\n0 0\n1 1\n  2\n2 2\n3 3\n    Pen (1,2,0)\n"
        "\tpoint\n 5,6\n"
        "MultiPoint 3\n1 2\n3 4\n5 6\n    Symbol (35,0,12)\n"
        "Ellipse 0 0 1 1\n    Pen (1,2,0)\nArc 0 0 1 1\n 0 90\nText\n \"Point 1 1\"\n 0 0 1 1\n"
        "    Font (\"Arial\",0,0,0)\nnone\n"
        "Rect 0 0 2 3\nRoundrect 1 1 4 5\n 0.5\nLine 0 0 3 4\n"
        "Pline 3\n0 0\n10\n 0\n10 10 99\n    Smooth\n";
    std::vector<ObjectRead> r = readObjects(layerWith(dir, body));
    ASSERT_EQ(r.size(), 11u);
    EXPECT_TRUE(r[0].object.plineMultiple);
    EXPECT_EQ(r[0].object.keyword, "PLINE MULTIPLE");
    EXPECT_EQ(r[0].object.itemCount, 2);
    EXPECT_EQ(r[0].nNodes, 2);  // the first section only
    EXPECT_EQ(firstN(r[0].x, 2), (std::vector<double>{0, 1}));
    EXPECT_TRUE(r[1].object.point);  // coordinates on the next line
    EXPECT_EQ(r[1].x[0], 5);
    EXPECT_EQ(r[1].y[0], 6);
    EXPECT_TRUE(r[2].object.multiPoint);
    EXPECT_EQ(r[2].object.itemCount, 3);
    EXPECT_EQ(r[2].nNodes, 1);
    EXPECT_EQ(r[2].y[0], 2);
    for (int i : {3, 4, 5, 6})
        EXPECT_EQ(r[static_cast<size_t>(i)].nNodes, 0) << r[static_cast<size_t>(i)].object.keyword;
    EXPECT_TRUE(r[3].object.ellipse && r[4].object.arc && r[5].object.text && r[6].object.none);
    EXPECT_FALSE(r[5].object.geometryDone);
    EXPECT_TRUE(r[7].object.rect);
    EXPECT_EQ(r[7].nNodes, 2);
    EXPECT_EQ(r[7].y[1], 3);
    EXPECT_TRUE(r[8].object.roundRect);
    EXPECT_EQ(r[8].x[1], 4);
    EXPECT_TRUE(r[9].object.line);
    EXPECT_EQ(r[9].y[1], 4);
    EXPECT_TRUE(r[10].object.pline && r[10].object.geometryDone);
    EXPECT_EQ(r[10].nNodes, 3);  // a vertex may run over two lines; extra values are ignored
    EXPECT_EQ(firstN(r[10].x, 3), (std::vector<double>{0, 10, 10}));
    EXPECT_EQ(firstN(r[10].y, 3), (std::vector<double>{0, 0, 10}));
}

TEST_F(MifReaderTest, RegionsInTheRegionLayout) {
    TempDir dir;
    // Two rings of 5 and 4 vertices; a closed triangle of 4 vertices; a Center line after the
    // region's style lines gives its centre.
    const std::string body =
        "Region 2\n 5\n0 0\n4 0\n4 4\n0 4\n0 0\n 4\n1 1\n2 1\n2 2\n1 1\n    Pen (1,2,0)\n"
        "    Brush (2,16777215,16777215)\n    Center 2 2\n"
        "region 1\n  4\n0 0\n1 0\n1 1\n0 0\n"
        "Point 9 9\n";
    std::vector<ObjectRead> r = readObjects(layerWith(dir, body));
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].nNodes, 11);
    EXPECT_EQ(r[0].object.nr, 2);
    EXPECT_EQ(r[0].object.partAt(1), 5);
    EXPECT_EQ(r[0].object.partAt(2), 10);
    EXPECT_EQ(firstN(r[0].x, 11), (std::vector<double>{0, 4, 4, 0, 0, 4, 1, 2, 2, 1, 2}));
    EXPECT_EQ(firstN(r[0].y, 11), (std::vector<double>{0, 0, 4, 4, 0, 0, 1, 1, 2, 1, 1}));
    EXPECT_FALSE(r[0].centreMissing);
    EXPECT_EQ(r[0].xRef, 2);
    EXPECT_EQ(r[1].nNodes, 5);
    EXPECT_TRUE(r[1].centreMissing);
    EXPECT_TRUE(r[2].object.point);

    // Only the first vertex: every ring still consumes its own lines.
    r = readObjects(layerWith(dir, body), false);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].nNodes, 11);
    EXPECT_EQ(r[0].x[0], 0);
    EXPECT_TRUE(r[2].object.point);
}

TEST_F(MifReaderTest, RingsLeftOpenAreClosedByTheirFirstVertex) {
    TempDir dir;
    // The two rings of RegionsInTheRegionLayout, the first left open; a triangle left open; a ring
    // whose last vertex differs from its first in y alone.
    const std::string body =
        "Region 2\n 4\n0 0\n4 0\n4 4\n0 4\n 4\n1 1\n2 1\n2 2\n1 1\n"
        "Region 1\n 3\n0 0\n1 0\n1 1\n"
        "Region 1\n 4\n0 0\n1 0\n1 1\n0 0.5\n";
    for (bool allVertices : {true, false}) {
        std::vector<ObjectRead> r = readObjects(layerWith(dir, body), allVertices);
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0].nNodes, 11) << allVertices;
        EXPECT_EQ(r[1].nNodes, 5) << allVertices;
        EXPECT_EQ(r[2].nNodes, 6) << allVertices;
        EXPECT_EQ(r[0].x[0], 0);
        if (!allVertices) continue;
        EXPECT_EQ(r[0].object.partAt(1), 5);
        EXPECT_EQ(r[0].object.partAt(2), 10);
        EXPECT_EQ(firstN(r[0].x, 11), (std::vector<double>{0, 4, 4, 0, 0, 4, 1, 2, 2, 1, 2}));
        EXPECT_EQ(firstN(r[0].y, 11), (std::vector<double>{0, 0, 4, 4, 0, 0, 1, 1, 2, 1, 1}));
        EXPECT_EQ(firstN(r[1].x, 5), (std::vector<double>{0, 1, 1, 0, 1}));
        EXPECT_EQ(firstN(r[1].y, 5), (std::vector<double>{0, 0, 1, 0, 0}));
        EXPECT_EQ(r[1].object.partAt(1), 4);
        EXPECT_EQ(firstN(r[2].y, 6), (std::vector<double>{0, 0, 1, 0.5, 0, 0}));
    }
}

TEST_F(MifReaderTest, LinesEndingInCarriageReturns) {
    TempDir dir;
    const std::string header =
        "Version 300\r\nDelimiter \";\"\r\nColumns 2\r\n  ID Integer\r\n  Name Char(10)\r\nData\r\n\r\n";
    layerWith(dir, "Region 1\r\n 4\r\n0 0\r\n1 0\r\n1 1\r\n0 0\r\n    Center 0.5 0.25\r\nPoint 1 2\r\n",
              "1;a b\r\n2;c\r\n", header);
    GisLayerHeader h;
    std::vector<ObjectRead> r = readLayer(dir.file("t.mif"), h);
    EXPECT_EQ(h.mifDelimiter, ';');
    EXPECT_EQ(h.attrType, (std::vector<std::string>{"Integer", "Char(10)"}));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].nNodes, 5);
    EXPECT_EQ(r[0].yRef, 0.25);
    EXPECT_EQ(r[0].record, "1,\"a b\"");
    EXPECT_EQ(r[1].record, "2,c");
    EXPECT_EQ(r[1].y[0], 2);
}

TEST_F(MifReaderTest, ObjectErrors) {
    struct Case {
        const char* what;
        std::string body;
        int maxNodes;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"two blanks in PLINE MULTIPLE", "Pline  Multiple 2\n 2\n0 0\n1 1\n", 100,
         "\n\nERROR 0308 - Reading .mif file.  Check file format is not corrupted.\n"},
        {"count on the next line", "Pline\n3\n0 0\n1 1\n2 2\n", 100,
         "\n\nERROR 0309 - Unexpected end of .mif file encountered.\n"},
        {"end inside the vertices", "Pline 3\n0 0\n1 1\n", 100, "ERROR 0309 - Unexpected end"},
        {"no number", "Pline 2\n0 0\nx 1\n", 100, "ERROR 0308 - Reading .mif file."},
        {"ring of two vertices left open", "Region 1\n 2\n0 0\n1 0\n", 100,
         "ERROR 0318 - Less than 5 points for Region object in mif file."},
        {"ring without vertices", "Region 2\n 0\n 5\n0 0\n1 0\n1 1\n0 1\n0 0\n", 100, "ERROR 0308"},
        {"too many vertices", "Pline 5\n0 0\n1 1\n2 2\n3 3\n4 4\n", 4,
         "\n\nERROR 0310 - Exceeded number of allowable nodes in a single polyline or region.\n"
         "             Requested       5        Limit       4\n"},
        {"too many region nodes", "Region 1\n 5\n0 0\n1 0\n1 1\n0 1\n0 0\n", 5,
         "             Requested       6        Limit       5\n"},
        {"the closing vertex of a ring left open past the limit", "Region 1\n 4\n0 0\n1 0\n1 1\n0 1\n", 5,
         "             Requested       6        Limit       5\n"},
        {"collection", "Collection 2\n", 100,
         "ERROR 0303 - MIF \"Collection\" objects not supported.  Delete or disaggregate object.\n"},
        {"too many rings", "  Region 10001\n", 100,
         "ERROR 0304 - Exceeded maximum number of polygons in region below of 10000\n  Region 10001\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string path = layerWith(dir, c.body);
        std::string out = fatal([&] { readObjects(path, true, c.maxNodes); });
        EXPECT_NE(out.find(c.message), std::string::npos) << c.what << "\n" << out;
    }
}

TEST_F(MifReaderTest, HeaderRules) {
    TempDir dir;
    const std::string start = "Version 300\nCharset \"WindowsLatin1\"\n";
    std::string longName(40, 'N');
    writeFile(dir.file("h.mif"),
              start + "Columns 3\n  ID  Integer\n" + longName + " Char(50)\nElev   \nData\n\n");
    writeFile(dir.file("h.mid"), "");
    GisLayerHeader h;
    OpenmifFile(dir.file("h.mid"), h.mifUnit, h.midUnit, "I ", false);
    mifReadHeader(h);
    EXPECT_EQ(h.nAttr, 3);
    EXPECT_EQ(h.attrName, (std::vector<std::string>{"ID", longName.substr(0, 32), "Elev"}));
    EXPECT_EQ(h.attrType, (std::vector<std::string>{" Integer", "Char(50)", ""}));
    EXPECT_EQ(h.mifDelimiter, ',');
    core::CLOSER(h.mifUnit);
    core::CLOSER(h.midUnit);

    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    for (const Case& c : {
             Case{"indented Columns", start + "  Columns 1\n  ID Integer\nData\n",
                  "\n\nERROR 0314 - Could not read number of attributes in .mif file\n"},
             Case{"no attributes", start + "Columns 0\nData\n",
                  "ERROR 0319 - No attributes specified in .mif file."},
             Case{"no Columns: the last line has no number", start + "Data\nnone\n", "ERROR 0314"},
             Case{"no Columns: the last line gives 2", start + "Data\nPoint 1 2\n",
                  "ERROR 0316 - Could not read attribute definitions in .mif file"},
             Case{"no Data line", start + "Columns 1\n  ID Integer\nPoint 1 2\n",
                  "ERROR 0313 - Could not find start of \"Data\" block in .mif file."},
             Case{"more than 256 attributes", start + "Columns 257\n",
                  "ERROR - The .mif file declares 257 attributes; at most 256 are supported."},
         }) {
        writeFile(dir.file("e.mif"), c.text);
        writeFile(dir.file("e.mid"), "");
        std::string out = fatal([&] {
            GisLayerHeader e;
            OpenmifFile(dir.file("e"), e.mifUnit, e.midUnit, "I ", false);
            mifReadHeader(e);
        });
        EXPECT_NE(out.find(c.message), std::string::npos) << c.what << "\n" << out;
    }
}

TEST_F(MifReaderTest, OpenNamesThePair) {
    TempDir dir;
    writeFile(dir.file("roads.mif"), kHeader);
    writeFile(dir.file("roads.mid"), "");
    writeFile(dir.file("roads.txt.mif"), kHeader);
    writeFile(dir.file("roads.txt.mid"), "");
    for (const char* name : {"roads", "roads.mif", "roads.MID", "roads.mid2", "ROADS.MIF"}) {
        int mif = 0, mid = 0;
        OpenmifFile(dir.file(name), mif, mid, "I ", false);
        EXPECT_EQ(core::unitFileName(mif), dir.file("roads.mif")) << name;
        EXPECT_EQ(core::unitFileName(mid), dir.file("roads.mid")) << name;
        core::CLOSER(mif);
        core::CLOSER(mid);
    }
    int mif = 0, mid = 0;
    OpenmifFile(dir.file("roads.txt"), mif, mid, "I ", false);
    EXPECT_EQ(core::unitFileName(mid), dir.file("roads.txt.mid"));
    core::CLOSER(mif);
    core::CLOSER(mid);
    // An attribute table alone.
    OpenmifFile(dir.file("roads.mid"), mif, mid, "I ", true);
    EXPECT_EQ(mif, 0);
    EXPECT_EQ(core::unitFileName(mid), dir.file("roads.mid"));
    core::CLOSER(mid);
}

TEST_F(MifReaderTest, ProjectionCheckAgainstAReferenceCoordSys) {
    TempDir dir;
    writeFile(dir.file("p.mif"),
              "Version 300\ncoordsys  Earth Projection 1, 104\nColumns 1\n  ID Integer\nData\n");
    writeFile(dir.file("p.mid"), "");
    GisLayerCommon& g = gisCommon();
    auto open = [&] {
        int mif = 0, mid = 0;
        OpenmifFile(dir.file("p.mif"), mif, mid, "I ", false);
        EXPECT_EQ(core::unitFile(mif).position(), 0);  // rewound after the search
        core::CLOSER(mif);
        core::CLOSER(mid);
    };
    g.mifProjectionRef = gisNormaliseProjection("CoordSys Earth Projection 1, 104");
    output();
    open();
    EXPECT_EQ(output().find("0305"), std::string::npos);
    g.mifProjectionRef = gisNormaliseProjection("CoordSys Earth Projection 8, 116");
    open();
    EXPECT_NE(output().find("WARNING 0305 - Projection of .mif file is different to that specified by the MI "
                            "Projection == command."),
              std::string::npos);
    g.gisProjectionError = true;
    std::string out = fatal(open);
    EXPECT_NE(out.find("ERROR 0305 - Projection of .mif file is different"), std::string::npos) << out;
    EXPECT_NE(out.find("Use \"MI Projection Check == WARNING\" to change message to a WARNING."),
              std::string::npos);
}

TEST(MifRecordToDataLine, DelimitersAndUnquotedTexts) {
    struct Case {
        char delimiter;
        const char* mid;
        const char* data;
    };
    for (const Case& c : {
             Case{',', "1,2.5,\"a, b\",T", "1,2.5,\"a, b\",T"},
             Case{',', "\"x\",plain", "\"x\",plain"},
             Case{',', "3,two words,4", "3,\"two words\",4"},
             Case{',', "3, padded ,4", "3, padded ,4"},
             // A slash would end a free-form read, an apostrophe open a quoted text.
             Case{',', "5,N/A,6", "5,\"N/A\",6"},
             Case{',', "7,'90s,O'Brien", "7,\"'90s\",\"O'Brien\""},
             Case{';', "1;Well A;12.50;unquoted text, with comma",
                  "1,\"Well A\",12.50,\"unquoted text, with comma\""},
             Case{';', "2;\"Region; one\";3.00;\"quoted\"", "2,\"Region; one\",3.00,\"quoted\""},
             Case{';', "3;Line;0.5;", "3,Line,0.5,"},
             Case{'\t', "4\tsay \"hi\"\t\"a\"\"b\"", "4,\"say \"\"hi\"\"\",\"a\"\"b\""},
             Case{'|', "", ""},
         }) {
        std::string out;
        mifRecordToDataLine(c.mid, c.delimiter, out);
        EXPECT_EQ(out, c.data) << c.mid;
    }
    // Every value of such a line reaches its target.
    std::string out, text;
    int a = 0, b = 0;
    mifRecordToDataLine("5,N/A,6", ',', out);
    ASSERT_TRUE(core::readList(out, a, text, b));
    EXPECT_EQ(text, "N/A");
    EXPECT_EQ(b, 6);
}

TEST_F(MifReaderTest, FileWrittenByOgr) {
    GisLayerHeader h;
    std::vector<ObjectRead> r = readLayer(dataPath("gis/ogr_mixed.mif"), h);
    EXPECT_EQ(h.attrType, (std::vector<std::string>{"Char(254)", "Float", "Integer"}));
    ASSERT_EQ(r.size(), 6u);
    EXPECT_TRUE(r[0].object.point);
    EXPECT_EQ(r[0].x[0], 512345.25);
    EXPECT_EQ(r[0].y[0], 6789012.5);
    EXPECT_TRUE(r[1].object.line);
    EXPECT_TRUE(r[2].object.pline);
    EXPECT_EQ(r[2].record, "\"Smith, J\",3,5");
    EXPECT_TRUE(r[3].object.plineMultiple);
    EXPECT_EQ(r[3].nNodes, 2);
    EXPECT_TRUE(r[4].object.region);
    EXPECT_EQ(r[4].nNodes, 11);
    EXPECT_EQ(r[4].object.partAt(2), 10);
    EXPECT_TRUE(r[5].object.region);
    EXPECT_EQ(r[5].nNodes, 10);
    EXPECT_EQ(r[5].object.partAt(1), 4);
    EXPECT_EQ(r[5].object.partAt(2), 9);
    EXPECT_EQ(r[5].x[9], 50);  // the second ring's second vertex repeated
    EXPECT_EQ(r[5].record, "\"two\",6.5,8");
}

TEST_F(MifReaderTest, HandMadeFileWithStylesCentreAndDelimiter) {
    GisLayerHeader h;
    std::vector<ObjectRead> r = readLayer(dataPath("gis/hand_mixed.mif"), h);
    EXPECT_EQ(h.mifDelimiter, ';');
    EXPECT_EQ(h.attrType, (std::vector<std::string>{"Integer", "Char(30)", "Decimal(8,2)", "Char(60)"}));
    ASSERT_EQ(r.size(), 8u);
    const std::vector<std::string> records = {"1,\"Well A\",12.50,\"unquoted text, with comma\"",
                                              "2,\"Region; one\",3.00,\"quoted\"",
                                              "3,Line,0.5,",
                                              "4,Text,1,\"say \"\"hi\"\"\"",
                                              "5,Ellipse,2,x",
                                              "6,Rect,3,y",
                                              "7,MP,4,z",
                                              "8,Nothing,5,last"};
    for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].record, records[i]);
    EXPECT_TRUE(r[0].object.point);
    EXPECT_EQ(r[0].x[0], 1.5);
    EXPECT_TRUE(r[1].object.region);
    EXPECT_EQ(r[1].nNodes, 6);
    EXPECT_FALSE(r[1].centreMissing);
    EXPECT_EQ(r[1].xRef, 2);
    EXPECT_TRUE(r[2].object.pline);
    EXPECT_EQ(r[2].nNodes, 2);
    EXPECT_TRUE(r[3].object.text);
    EXPECT_TRUE(r[4].object.ellipse);
    EXPECT_TRUE(r[5].object.rect);
    EXPECT_EQ(r[5].x[1], 5);
    EXPECT_TRUE(r[6].object.multiPoint);
    EXPECT_EQ(r[6].x[0], 7);
    EXPECT_TRUE(r[7].object.none);
    // The values by position, as the callers read them.
    std::string name, note;
    int id = 0;
    double level = 0;
    ASSERT_TRUE(core::readList(r[0].record, id, name, level, note));
    EXPECT_EQ(name, "Well A");
    EXPECT_EQ(note, "unquoted text, with comma");
}

}  // namespace
}  // namespace gm::gis
