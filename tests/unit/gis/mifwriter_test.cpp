// MIF/MID writer: header and object forms, wide numbers, column types a standard reader takes,
// .mid values that read back as written, style lines and the errors.
#include "gis/mifwriter.h"

#include <gtest/gtest.h>

#include "core/freeform.h"
#include "core/units.h"
#include "gis/projection.h"
#include "mif_fixture.h"
#include "support/testutil.h"

namespace gm::gis {
namespace {

using gmtest::readFile;
using gmtest::TempDir;

using MifWriterTest = MifFixture;

// The text one object writes (on a file of its own).
std::string objectText(const ObjectToWrite& w, const std::string& style1 = "",
                       const std::string& style2 = "") {
    // A fresh temporary file for each call keeps every object's text apart from the others.
    TempDir dir;
    int unit = 0;
    core::OPENFREEUNIT(unit, "O ", dir.file("o.mif"));
    // mifWriteObject takes its vertices and data line from shared buffers rather than arguments,
    // so both are filled before the call.
    GisVertexBuffer& vb = gisVertexBuffer();
    vb.clear();
    // Takes the values in x,y pairs. For example, {5,5,1,2,3,4} becomes three vertices; a trailing
    // odd value is dropped.
    for (size_t i = 0; i + 1 < w.xy.size(); i += 2) vb.add(w.xy[i], w.xy[i + 1]);
    gisDataLine() = w.record;
    mifWriteObject(w.object, unit, style1, style2);
    // The unit is closed before reading so the whole text is on the file.
    core::CLOSER(unit);
    return readFile(dir.file("o.mif"));
}

std::string coords(std::initializer_list<const char*> values) {
    std::string s;
    // Right-aligns each value in a 16-character field, the width the writer uses. For example,
    // "0.000000" gets eight leading blanks.
    for (const char* v : values) s += std::string(16 - std::string(v).size(), ' ') + v;
    return s;
}

TEST_F(MifWriterTest, HeaderLines) {
    TempDir dir;
    GisAttributeDefinition& def = gisAttributeDefinition();
    def.add("ID", "Integer", 0);
    def.add("Name", "Char", 50);
    const std::string projected = "CoordSys Earth Projection 8, 116, \"m\", 147, 0, 0.9996, 500000, 10000000";
    // Without a CoordSys line read, the NonEarth line that keeps the coordinates, never an empty
    // line (which no reader takes for one).
    for (const std::string& coordSys : {projected, std::string()}) {
        // The writer takes its CoordSys line from this shared setting, not from an argument.
        mifCoordSys() = coordSys;
        int unit = 0;
        core::OPENFREEUNIT(unit, "O ", dir.file("h.mif"));
        mifWriteHeader(def, unit);
        core::CLOSER(unit);
        // Char columns carry their width in parentheses, Integer carries none, and the header ends
        // with "Data" and a blank line.
        EXPECT_EQ(readFile(dir.file("h.mif")),
                  "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n" +
                      (coordSys.empty() ? std::string(kCoordSysWithoutProjection) : coordSys) +
                      "\nColumns 2\n  ID Integer\n  Name Char(50)\nData\n\n");
    }
    // Neither pass above may warn, since no .prj projection was set.
    EXPECT_EQ(output().find("WARNING"), std::string::npos);
    // A projection read from a .prj is not carried into the MIF layer: said, naming the layer.
    shpProjection() = "PROJCS[\"local\"]";
    int unit = 0;
    core::OPENFREEUNIT(unit, "O ", dir.file("p.mif"));
    mifWriteHeader(def, unit);
    core::CLOSER(unit);
    EXPECT_NE(output().find("\nWARNING - The MIF layer \"" + dir.file("p.mif") +
                            "\" carries no projection: the projection read from a .prj is not carried across "
                            "formats. Its CoordSys line is NonEarth, which keeps the coordinates.\n"),
              std::string::npos);
}

TEST_F(MifWriterTest, ObjectForms) {
    struct Case {
        const char* what;
        ObjectToWrite w;
        std::string expected;
    };
    // The expected text of the closed unit square: five vertices, one per line.
    const std::string sq = coords({"0.000000", "0.000000"}) + "\n" + coords({"1.000000", "0.000000"}) + "\n" +
                           coords({"1.000000", "1.000000"}) + "\n" + coords({"0.000000", "1.000000"}) + "\n" +
                           coords({"0.000000", "0.000000"}) + "\n";
    const std::vector<double> square = {0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
    std::vector<double> twoRings = square;
    // Appends a four-vertex hole after the square's five vertices, so the second part starts at
    // vertex 6 and the part starts are {1,6}.
    for (double v : {0.2, 0.2, 0.4, 0.2, 0.4, 0.4, 0.2, 0.2}) twoRings.push_back(v);
    const std::string hole = coords({"0.200000", "0.200000"}) + "\n" + coords({"0.400000", "0.200000"}) +
                             "\n" + coords({"0.400000", "0.400000"}) + "\n" +
                             coords({"0.200000", "0.200000"}) + "\n";
    // Single-part forms put the vertex count on the keyword line. Region and Pline Multiple give
    // the part count there, then each part's count on its own line after a blank. A Text object
    // skips its first vertex and writes the other two at three decimals under the quoted string,
    // doubling any inner quotes. A 17-character number such as 1234567890.500000 overflows the
    // 16-wide field and is preceded by a single blank.
    const std::vector<Case> cases = {
        {"point",
         {objectOf(&GisObject::point), {512345.25, 6789012.5}, ""},
         "Point " + coords({"512345.250000", "6789012.500000"}) + "\n"},
        {"line",
         {objectOf(&GisObject::line), {0, 0, 3, 4}, ""},
         "Line " + coords({"0.000000", "0.000000", "3.000000", "4.000000"}) + "\n"},
        {"pline", {objectOf(&GisObject::pline), {0, 0, 1, 0, 1, 1, 0, 1, 0, 0}, ""}, "Pline 5\n" + sq},
        {"multipoint",
         {objectOf(&GisObject::multiPoint), {0, 0, 1, 0}, ""},
         "MultiPoint 2\n" + coords({"0.000000", "0.000000"}) + "\n" + coords({"1.000000", "0.000000"}) +
             "\n"},
        {"region of one ring", {objectOf(&GisObject::region), square, ""}, "Region 1\n 5\n" + sq},
        {"region of two rings",
         {objectOf(&GisObject::region, {1, 6}), twoRings, ""},
         "Region 2\n 5\n" + sq + " 4\n" + hole},
        {"multiple polyline",
         {objectOf(&GisObject::plineMultiple, {1, 6}), twoRings, ""},
         "Pline Multiple 2\n 5\n" + sq + " 4\n" + hole},
        {"text",
         {objectOf(&GisObject::text), {5, 5, 1, 2, 3, 4}, "\"label\""},
         "Text\n\"label\"\n    " + coords({"1.000", "2.000", "3.000", "4.000"}) + "\n"},
        {"text string without quotes",
         {objectOf(&GisObject::text), {5, 5, 1, 2, 3, 4}, "say \"hi\""},
         "Text\n\"say \"\"hi\"\"\"\n    " + coords({"1.000", "2.000", "3.000", "4.000"}) + "\n"},
        {"none", {objectOf(&GisObject::none), {}, ""}, "none\n"},
        // Numbers that fill or overflow their field get a blank before them, never asterisks.
        {"wide coordinates",
         {objectOf(&GisObject::point), {1234567890.5, -12345678.123456}, ""},
         "Point  1234567890.500000 -12345678.123456\n"},
        {"negative and rounding",
         {objectOf(&GisObject::point), {-0.0000004, 2.0000004}, ""},
         "Point " + coords({"-0.000000", "2.000000"}) + "\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(objectText(c.w), c.expected) << c.what;
}

TEST_F(MifWriterTest, StyleLines) {
    ObjectToWrite w{objectOf(&GisObject::pline), {0, 0, 1, 1}, ""};
    const std::string body =
        "Pline 2\n" + coords({"0.000000", "0.000000"}) + "\n" + coords({"1.000000", "1.000000"}) + "\n";
    // Trailing blanks are trimmed from the style lines and leading ones kept.
    EXPECT_EQ(objectText(w, "   Pen (2,59,255)  ", "   Brush (2,16777215,16777215)"),
              body + "   Pen (2,59,255)\n   Brush (2,16777215,16777215)\n");
    // An empty first style suppresses the second as well.
    EXPECT_EQ(objectText(w, "", "   Brush (2,16777215,16777215)"), body);
    EXPECT_EQ(objectText(w, "   Pen (2,59,255)", ""), body + "   Pen (2,59,255)\n");
    // A none object is written without any style lines.
    EXPECT_EQ(objectText(ObjectToWrite{objectOf(&GisObject::none), {}, ""}, "   Pen (2,59,255)"), "none\n");
}

TEST_F(MifWriterTest, ObjectErrors) {
    // fatal turns the run-ending error into captured output so the message can be checked.
    std::string out = fatal([] { objectText({objectOf(&GisObject::ellipse), {0, 0, 1, 1}, ""}); });
    EXPECT_NE(
        out.find("\nERROR 0350 - Trying to write a MIF object that is not yet supported.  Please contact "),
        std::string::npos)
        << out;
    GisObject none;
    // An initialised object with no kind set is rejected with the same 0350 error as an
    // unsupported kind.
    gisObjectInitialise(none);
    EXPECT_NE(fatal([&] { objectText({none, {0, 0}, ""}); }).find("ERROR 0350"), std::string::npos);
    // Parts that do not lie within the vertices, and objects short of vertices.
    out = fatal([] { objectText({objectOf(&GisObject::region, {1, 9}), {0, 0, 1, 0, 1, 1, 0, 0}, ""}); });
    EXPECT_NE(out.find("ERROR - Part 1 of a GIS object to be written (vertices 1 to 8)"), std::string::npos)
        << out;
    out = fatal([] { objectText({objectOf(&GisObject::text), {0, 0}, "\"t\""}); });
    EXPECT_NE(out.find("ERROR - A MIF Text object needs 3 vertices; the vertex buffer holds 1."),
              std::string::npos)
        << out;
    out = fatal([] { objectText({objectOf(&GisObject::line), {0, 0}, ""}); });
    EXPECT_NE(out.find("needs 2 vertices"), std::string::npos) << out;
}

TEST_F(MifWriterTest, CapacitiesEndTheRun) {
    GisVertexBuffer& vb = gisVertexBuffer();
    vb.clear();
    // Filling the buffer to exactly the limit is allowed; only the vertex after it ends the run.
    for (int i = 0; i < kMaxGisVertices; ++i) vb.add(i, i);
    std::string out = fatal([&] { vb.add(0, 0); });
    EXPECT_NE(out.find("ERROR - More than 100000 vertices in one GIS object to be written."),
              std::string::npos);
    GisAttributeDefinition& def = gisAttributeDefinition();
    // Exactly 256 attributes are accepted, and the next one fails.
    for (int i = 0; i < kMaxGisAttributes; ++i) def.add(std::to_string(i + 1000), "Float", 0);
    out = fatal([&] { def.add("Z", "Float", 0); });
    EXPECT_NE(out.find("ERROR - More than 256 attributes"), std::string::npos);
    GisObject o;
    // Part indexes run from 1 to kMaxGisParts, so this index is the first one out of range.
    out = fatal([&] { o.part(kMaxGisParts + 1) = 1; });
    EXPECT_NE(out.find("outside the limit of 1 to 10000 parts"), std::string::npos);
}

TEST(MifColumnType, ValidFormsForStandardReaders) {
    struct Case {
        const char* type;
        int width;
        const char* expected;
    };
    // The type word is trimmed. Char widths of 0 or over 254 become 254. Integer, Float, Date,
    // Logical and SmallInt drop the width. Decimal gets zero decimals and a width of 20 when 0 is
    // given. A type that already has its parameters passes unchanged. Special shows its width only
    // when it is positive.
    for (const Case& c :
         {Case{"Char", 50, "Char(50)"}, Case{"Char", 0, "Char(254)"}, Case{"Char", 300, "Char(254)"},
          Case{"  Char ", 12, "Char(12)"}, Case{"Integer", 8, "Integer"}, Case{"Float", 16, "Float"},
          Case{"Float", 0, "Float"}, Case{"Decimal", 12, "Decimal(12,0)"},
          Case{"Decimal", 0, "Decimal(20,0)"}, Case{"Decimal(10,2)", 10, "Decimal(10,2)"},
          Case{"Date", 8, "Date"}, Case{"Logical", 1, "Logical"}, Case{"SmallInt", 0, "SmallInt"},
          Case{"Special", 5, "Special(5)"}, Case{"Special", 0, "Special"}}) {
        EXPECT_EQ(mifColumnType(c.type, c.width), c.expected) << c.type << " " << c.width;
    }
}

TEST(MifRecordLine, ValuesReadBackAsWritten) {
    struct Case {
        const char* line;
        const char* expected;
    };
    for (const Case& c : {
             // Trailing blanks and blanks around a comma are dropped. From these cases, a quoted
             // field ends only at a quote followed by a comma or the line's end. Single inner
             // quotes are doubled and already doubled ones are kept. An unquoted field holding a
             // quote is wrapped in quotes, and so is an opening quote that never closes.
             Case{"1,2.5,abc   ", "1,2.5,abc"},
             Case{"\"plain\",3", "\"plain\",3"},
             Case{"\"Smith, J\",4", "\"Smith, J\",4"},
             Case{"\"say \"hi\" twice, ok\",5", "\"say \"\"hi\"\" twice, ok\",5"},
             Case{"\"already \"\"doubled\"\"\",6", "\"already \"\"doubled\"\"\",6"},
             Case{"\"say \"\"hi\"\", twice\",6", "\"say \"\"hi\"\", twice\",6"},
             Case{"\"ends in quote\"\"\",7", "\"ends in quote\"\"\",7"},
             Case{"12\" pipe,8", "\"12\"\" pipe\",8"},
             Case{"\"open only,9", "\"\"\"open only\",9"},
             Case{"\"a\" , \"b\"", "\"a\",\"b\""},
         }) {
        EXPECT_EQ(mifRecordLine(c.line), c.expected) << c.line;
    }
    // A free-form read of the written line gives the values as they were meant.
    std::string a, b;
    int n = 0;
    // Reading the rewritten line back as two strings and an integer gives the values as intended,
    // with the comma inside a quoted field kept in its field.
    ASSERT_TRUE(core::readList(mifRecordLine("\"say \"hi\" twice, ok\",\"12\"\" pipe\",5"), a, b, n));
    EXPECT_EQ(a, "say \"hi\" twice, ok");
    EXPECT_EQ(b, "12\" pipe");
    EXPECT_EQ(n, 5);
}

}  // namespace
}  // namespace gm::gis
