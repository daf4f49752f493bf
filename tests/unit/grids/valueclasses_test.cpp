// Value classes: class lines in both layouts, whole classes files and their faults, the order
// test, the red ramp, the class of values at and around the upper values (ordered and not),
// counts, the histogram table and the ASCII class grid's legend and rows.
#include "grids/valueclasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/units.h"
#include "grids/gridfiles.h"
#include "support/message_fixture.h"
#include "support/testutil.h"

namespace gm::grids {
namespace {

using gmtest::readFile;
using gmtest::TempDir;
using gmtest::writeFile;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<ValueClass> uppers(std::initializer_list<float> values) {
    std::vector<ValueClass> classes;
    for (const float v : values) {
        ValueClass c;
        c.upper = v;
        classes.push_back(c);
    }
    return classes;
}

// The first class a value does not exceed, the plain way.
int linearClass(float v, const std::vector<ValueClass>& classes) {
    for (std::size_t k = 0; k < classes.size(); ++k)
        if (v <= classes[k].upper) return int(k) + 1;
    return int(classes.size()) + 1;
}

TEST(ValueClasses, PlainLines) {
    struct Case {
        const char* line;
        bool ok;
        float upper;
        const char* name;
        // What the line goes on with after the name: a name cut at a blank or a slash and the rest
        // of the name left out, text after the name, columns after it (holding three numbers).
        const char* cutAt = "";
        const char* cutOff = "";
        const char* textAfter = "";
        bool columns = false, rgbColumns = false;
    };
    const Case cases[] = {
        {"0.5 Low", true, 0.5f, "Low"},
        {"0.5,Low", true, 0.5f, "Low"},
        {"  1e1 , \"Very high, wet\" extra", true, 10.0f, "Very high, wet", "", "", "extra"},
        {"2 two words", true, 2.0f, "two", "blank", "words"},  // only the first word of an unquoted name
        {"3,,ignored", true, 3.0f, "", "", "", "", true},      // an empty name item leaves the name blank
        {"4 /", true, 4.0f, ""},
        {"4/x", true, 4.0f, "", "", "", "/x"},
        {"0.15,Very shallow ", true, 0.15f, "Very", "blank", "shallow"},
        {"0.15 Very shallow water,ankle", true, 0.15f, "Very", "blank", "shallow water", "", true},
        {"0.5 m,Wading", true, 0.5f, "m", "", "", "", true},
        {"0.3,0.1/0.3m", true, 0.3f, "0.1", "slash", "/0.3m"},  // a slash ends an unquoted name
        {"0.3,0.1/0.3m,x", true, 0.3f, "0.1", "slash", "/0.3m", "", true},
        {"0.3,Low / ", true, 0.3f, "Low"},
        {"0.3,Low /notes", true, 0.3f, "Low", "", "", "/notes"},
        {"0.3,Low,, , ", true, 0.3f, "Low"},  // empty cells beside the table
        {"0.3\t'Knee deep'\t", true, 0.3f, "Knee deep"},
        {"0.15,\"Shallow water\" x", true, 0.15f, "Shallow water", "", "", "x"},
        {"0.3,Low,7", true, 0.3f, "Low", "", "", "", true},
        {"0.3,Low,ankle", true, 0.3f, "Low", "", "", "", true},
        {"0.15,Shallow,0,0,255", true, 0.15f, "Shallow", "", "", "", true, true},
        {"0.15,Shallow,0.0,0,255.0,note", true, 0.15f, "Shallow", "", "", "", true, true},
        // A quote inside a word is a character of it; only one that opens the name opens quoted text.
        {"0.5,O'Brien,255,128,0", true, 0.5f, "O'Brien", "", "", "", true, true},
        {"0.5 O\"Neill", true, 0.5f, "O\"Neill"},
        {"1.0,\"Children's pool\"", true, 1.0f, "Children's pool"},
        {"0.5", false, 0, ""},  // no name
        {"", false, 0, ""},     // a blank line
        {"Low 0.5", false, 0, ""},
        {",Low", false, 0, ""},  // no number: not left as it was
        {"/ Low", false, 0, ""},
        {"0.5x Low", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ValueClass v;
        const ClassLineDecode d = decodeClassLine(c.line, false, v);
        EXPECT_EQ(d.status == ClassLineDecode::ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(d.status, ClassLineDecode::badLine);
            continue;
        }
        EXPECT_EQ(v.upper, c.upper);
        EXPECT_EQ(v.name, c.name);
        EXPECT_EQ(d.cutAt, c.cutAt);
        EXPECT_EQ(d.cutOff, c.cutOff);
        EXPECT_EQ(d.textAfter, c.textAfter);
        EXPECT_EQ(d.columnsAfter, c.columns);
        EXPECT_EQ(d.rgbColumns, c.rgbColumns);
        EXPECT_FALSE(d.longName);
    }
    // Names keep their first 100 characters, and a longer one is noted.
    for (const bool colours : {false, true}) {
        ValueClass v;
        const ClassLineDecode d = decodeClassLine("1," + std::string(150, 'n') + ",1,2,3", colours, v);
        ASSERT_EQ(d.status, ClassLineDecode::ok);
        EXPECT_EQ(v.name, std::string(100, 'n'));
        EXPECT_TRUE(d.longName);
        EXPECT_FALSE(decodeClassLine("1," + std::string(100, 'n'), colours, v).longName);
    }
}

TEST(ValueClasses, ColourLines) {
    struct Case {
        const char* line;
        float upper;  // NaN: not a number
        const char* name;
        int red, green, blue;
    };
    const Case cases[] = {
        {"0.5,Medium,0,128,255", 0.5f, "Medium", 0, 128, 255},
        {" 1.5 , \"High, wet\" , 255 , 0 , 0", 1.5f, "High, wet", 255, 0, 0},
        {"2,'Quoted',1,0,0", 2.0f, "Quoted", 1, 0, 0},
        {",Nameless,0,0,7", kNaN, "Nameless", 0, 0, 7},
        {"", kNaN, "", 0, 0, 0},      // a blank line is a class that takes no value
        {",,,,", kNaN, "", 0, 0, 0},  // so is a row of empty cells
        {"3 extra,two words,4 5,0,0", 3.0f, "two words", 4, 0, 0},
        // A quote inside a name is a character of it; only one that opens a field opens quoted text.
        {"0.5,O'Brien,255,128,0", 0.5f, "O'Brien", 255, 128, 0},
        {"1.0,\"Children's pool\",0,0,255", 1.0f, "Children's pool", 0, 0, 255},
        {"1.0, \"Say \"\"hi\"\"\" ,1,2,3", 1.0f, "Say \"hi\"", 1, 2, 3},
        {"1.0,It's \"big\",1,2,3", 1.0f, "It's \"big\"", 1, 2, 3},
        {"1.0,\"Shallow water\" x,1,2,3", 1.0f, "Shallow water", 1, 2, 3},
        // Whole numbers written with a point or an exponent, as pandas and numpy write them.
        {"0.5,Low,255.0,2.55e2,1.000000000000000000e+00", 0.5f, "Low", 255, 255, 1},
        {"0.5,Low,-0.0,0.,1E2", 0.5f, "Low", 0, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ValueClass v;
        ASSERT_EQ(decodeClassLine(c.line, true, v).status, ClassLineDecode::ok);
        if (std::isnan(c.upper))
            EXPECT_TRUE(std::isnan(v.upper));
        else
            EXPECT_EQ(v.upper, c.upper);
        EXPECT_EQ(v.name, c.name);
        EXPECT_EQ(v.red, c.red);
        EXPECT_EQ(v.green, c.green);
        EXPECT_EQ(v.blue, c.blue);
    }
    struct Bad {
        const char* line;
        int column;
        const char* text;
        bool integer;
        const char* field;
    };
    const Bad bad[] = {
        {"abc,Low,1,2,3", 1, "abc", false, "upper value"},
        {"0.5,Low,x,2,3", 3, "x", true, "red"},
        {"0.5,Low,1,2,3b", 5, "3b", true, "blue"},
        {"0.5,Low,1,nan,3", 4, "nan", true, "green"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.line);
        ValueClass v;
        const ClassLineDecode d = decodeClassLine(b.line, true, v);
        EXPECT_EQ(d.status, ClassLineDecode::badField);
        EXPECT_EQ(d.column, b.column);
        EXPECT_EQ(d.text, b.text);
        EXPECT_EQ(d.integer, b.integer);
        EXPECT_EQ(d.field, b.field);
    }
    // A colour that is a number but no whole number, or a whole number past the range of int.
    struct Colour {
        const char* line;
        ClassLineDecode::Status status;
        const char* text;
        const char* field;
        const char* colour = "";
    };
    const Colour colours[] = {
        // A line that leaves a colour out: no field, an empty cell or a slash.
        {"2,'Quoted',1", ClassLineDecode::missingColour, "", "green"},
        {",Nameless,,,7", ClassLineDecode::missingColour, "", "red"},
        {"3 extra,two words,4 5", ClassLineDecode::missingColour, "", "green"},
        {"0.5,Low", ClassLineDecode::missingColour, "", "red"},
        {"0.5,Low,1,2", ClassLineDecode::missingColour, "", "blue"},
        {"0.5,Low,1,2,", ClassLineDecode::missingColour, "", "blue"},
        {"0.5,Low,1,/,3", ClassLineDecode::missingColour, "/", "green"},
        {"0.5,Low,1,2.5,3", ClassLineDecode::notWhole, "2.5", "green"},
        {"0.5,Low,255.5,0,0", ClassLineDecode::notWhole, "255.5", "red"},
        {"0.5,Low,1,2,1e-1", ClassLineDecode::notWhole, "1e-1", "blue"},
        {"0.5,Low,256.0,0,0", ClassLineDecode::badColour, "256.0", "red", "256"},
        {"0.5,Low,1,1e10,3", ClassLineDecode::badColour, "1e10", "green", "1e10"},
    };
    for (const Colour& c : colours) {
        SCOPED_TRACE(c.line);
        ValueClass v;
        const ClassLineDecode d = decodeClassLine(c.line, true, v);
        EXPECT_EQ(d.status, c.status);
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.field, c.field);
        EXPECT_EQ(d.colour, c.colour);
    }
}

class ClassFileTest : public core::MessageFixture {
protected:
    ClassFileRead read(const std::string& text, bool withColours = false) {
        const std::string path = dir.file("classes.csv");
        writeFile(path, text);
        platform::FileUnit f;
        EXPECT_TRUE(f.open(path, platform::FileOpenSpec{}));
        ClassFileRead r = readClassFile(f, withColours);
        f.close();
        return r;
    }
    TempDir dir;
};

TEST_F(ClassFileTest, WholeFilesAndTheirFaults) {
    ClassFileRead r = read("Upper,Name  \r\n0.1 Low\r\n0.5 Mid\r\n1.0 High\r\n");
    EXPECT_EQ(r.status, ClassFileRead::ok);
    EXPECT_EQ(r.header, "Upper,Name  ");
    ASSERT_EQ(r.classes.size(), 3u);
    EXPECT_EQ(r.classes[2].name, "High");

    EXPECT_EQ(read("").status, ClassFileRead::empty);
    r = read("header only\n");
    EXPECT_EQ(r.status, ClassFileRead::ok);
    EXPECT_TRUE(r.classes.empty());

    // A line that is not a number and a name: its class number, line number and text.
    r = read("h\n0.1 a\n\n0.5 b\n");
    EXPECT_EQ(r.status, ClassFileRead::badLine);
    EXPECT_EQ(r.classNumber, 2);
    EXPECT_EQ(r.lineNumber, 3);
    EXPECT_EQ(r.lineText, "");
    r = read("h\n0.1 a\nlow 0.5\n");
    EXPECT_EQ(r.status, ClassFileRead::badLine);
    EXPECT_EQ(r.lineText, "low 0.5");

    // With colours a blank line is a class; a bad field names its field.
    r = read("h\n0.1,a,1,2,3\n\n0.5,b,4,5,6\n", true);
    EXPECT_EQ(r.status, ClassFileRead::ok);
    ASSERT_EQ(r.classes.size(), 3u);
    EXPECT_TRUE(std::isnan(r.classes[1].upper));
    r = read("h\n0.1,a,1,2,3\n0.5,b,4,five,6\n", true);
    EXPECT_EQ(r.status, ClassFileRead::badField);
    EXPECT_EQ(r.lineNumber, 3);
    EXPECT_EQ(r.decode.field, "green");
    // A colour outside 0 .. 255 names its field, value and class.
    r = read("h\n0.1,a,0,255,3\n0.5,b,4,5,-6\n", true);
    EXPECT_EQ(r.status, ClassFileRead::badColour);
    EXPECT_EQ(r.classNumber, 2);
    EXPECT_EQ(r.lineNumber, 3);
    EXPECT_EQ(r.decode.field, "blue");
    EXPECT_EQ(r.decode.colour, "-6");
    // One that is no whole number.
    r = read("h\n0.1,a,0,255,3\n0.5,b,4,5.5,6\n", true);
    EXPECT_EQ(r.status, ClassFileRead::notWhole);
    EXPECT_EQ(r.classNumber, 2);
    EXPECT_EQ(r.decode.text, "5.5");
    // One that leaves its blue out, or all three; without colours the same lines are classes.
    r = read("h\n0.1,a,0,255,3\n0.5,b,4,5\n", true);
    EXPECT_EQ(r.status, ClassFileRead::missingColour);
    EXPECT_EQ(r.classNumber, 2);
    EXPECT_EQ(r.lineNumber, 3);
    EXPECT_EQ(r.decode.field, "blue");
    EXPECT_EQ(r.decode.column, 5);
    r = read("Upper,Name\n0.1,Low\n0.5,High\n", true);
    EXPECT_EQ(r.status, ClassFileRead::missingColour);
    EXPECT_EQ(r.classNumber, 1);
    EXPECT_EQ(r.lineNumber, 2);
    EXPECT_EQ(r.decode.field, "red");
    EXPECT_EQ(read("Upper,Name\n0.1,Low\n0.5,High\n").status, ClassFileRead::ok);

    // 100 classes are the most.
    std::string text = "h\n";
    for (int k = 1; k <= 100; ++k) text += std::to_string(k) + " c\n";
    EXPECT_EQ(read(text).classes.size(), 100u);
    r = read(text + "101 c\n");
    EXPECT_EQ(r.status, ClassFileRead::tooMany);
    EXPECT_EQ(r.classNumber, 101);
    EXPECT_EQ(r.lineNumber, 102);
}

// Empty lines and rows of separators after the last class end the table, in either layout and
// past a full table; among the classes they stay what they were (a fault, or with colours a class).
TEST_F(ClassFileTest, SeparatorRowsAtTheEndEndTheTable) {
    struct Case {
        const char* what;
        std::string text;
        bool withColours;
        std::size_t classes;  // read whole
        int badLine = 0;      // else: the line that is no class
    };
    std::string full = "h\n";
    for (int k = 1; k <= 100; ++k) full += std::to_string(k) + " c\n";
    const Case cases[] = {
        {"empty lines", "h\n0.1 a\n0.5 b\n\n\n", false, 2},
        {"spreadsheet rows", "Upper,Name,,\r\n0.1,a,,\r\n0.5,b,,\r\n,,,\r\n,,,\r\n", false, 2},
        {"spreadsheet rows with colours", "h,,,,\n0.1,a,1,2,3\n0.5,b,4,5,6\n,,,,\n,,,,\n", true, 2},
        {"an empty line with colours", "h\n0.1,a,1,2,3\n0.5,b,4,5,6\n \t\n", true, 2},
        {"a full table", full + "\n,,\n", false, 100},
        {"an empty line among the classes", "h\n0.1 a\n\n0.5 b\n\n", false, 0, 3},
        {"a row of commas among the classes", "h\n0.1 a\n,,\n0.5 b\n", false, 0, 3},
        {"a row of commas among classes with colours", "h\n0.1,a,1,2,3\n,,,,\n0.5,b,4,5,6\n", true, 3},
        {"a semicolon row at the end", "h\n0.1 a\n0.5 b\n;;\n", false, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ClassFileRead r = read(c.text, c.withColours);
        if (c.badLine == 0) {
            EXPECT_EQ(r.status, ClassFileRead::ok);
            EXPECT_EQ(r.classes.size(), c.classes);
        } else {
            EXPECT_EQ(r.status, ClassFileRead::badLine);
            EXPECT_EQ(r.lineNumber, c.badLine);
        }
    }
}

// A line that holds more than the classes file reads: behind an index column the upper value
// stands where the name is read. Plain: a name that is a number with more after it; with
// colours: a number after field 5. Numbers as names, and columns of text, are left alone.
TEST(ValueClasses, LinesHoldingMoreThanTheyAreReadFor) {
    struct Case {
        const char* line;
        bool withColours;
        int heldMore;
    };
    const Case cases[] = {
        {"0,0.15,Shallow", false, 2},  // an index column in front
        {"1 0.3 1", false, 3},         // and numbers as names
        {"0,15\tShallow", false, 2},   // tab-separated, a decimal comma
        {"0,0.1,0-0.1m", false, 2},    // a bins file behind an index column
        {"0.15,Shallow", false, 0},
        {"0.1,0-0.1m", false, 0},            // a label that begins as a number
        {"0.3,1", false, 0},                 // a number as the name
        {"0.3,1,,", false, 0},               // and the empty cells beside the table
        {"0.3,\"1\",x", false, 0},           // a quoted name is a name
        {"0.3,1 / 2", false, 0},             // nothing after a slash is read
        {"0.15,Shallow,0,0,255", false, 0},  // colours left unread
        {"0,0.15,1,0,0,255", true, 6},       // an index column in front of numbers as names
        {"0,0.15,1,0,0,255,,", true, 6},
        {"0.15,Shallow,0,0,255", true, 0},
        {"0.15,Shallow,0,0,255,note,", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ValueClass v;
        const ClassLineDecode d = decodeClassLine(c.line, c.withColours, v);
        ASSERT_EQ(d.status, ClassLineDecode::ok);
        EXPECT_EQ(d.heldMore, c.heldMore);
    }
}

// Line 1 that decodes as a class line (with colours: with an upper value) is noted, and it is
// still the header, unless its upper value lies above line 2's (a header of numbers, as pandas
// writes "0,1", is no class); every name cut at a blank or a slash is noted, and the first line
// with text or columns after its name.
TEST_F(ClassFileTest, HeaderThatReadsAsAClassAndNamesCut) {
    struct Case {
        const char* header;
        bool withColours;
        bool readsAsData;
    };
    const Case cases[] = {
        {"0.1,Low", false, true},
        {"0.1 Low", false, true},
        {"0.1,Low,0,0,255", true, true},
        {"0.1,Low", true, false},  // no class line under -RGB: its colours are missing
        {"Upper,Name", false, false},
        {"Depth (m),Hazard", false, false},
        {"Upper,Name,R,G,B", true, false},
        {",Low,0,0,255", true, false},
        {"0.1", false, false},
        {"0.1,Low,red,0,0", true, false},
        {"", false, false},
        {"", true, false},
        {"0,1", false, true},
        {"0.5,x", false, true},  // equal upper values are in order
        {"1,2", false, false},   // above the first class
        {"0.6,Low,1,2,3", true, false},
        {",Low,1,2,3", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const ClassFileRead r = read(std::string(c.header) + "\n0.5,a,1,2,3\n1.0,b,4,5,6\n", c.withColours);
        EXPECT_EQ(r.status, ClassFileRead::ok);
        EXPECT_EQ(r.headerReadsAsData, c.readsAsData);
        EXPECT_EQ(r.classes.size(), 2u);
    }
    ClassFileRead r = read(
        "h\n0.1,Very shallow\n0.5,Wading\n1.0 m,Deep\n2.0,a/b\n2.5,\"c d\" e\n3.0,f,g\n3.5,\"h\" i\nlow\n");
    EXPECT_EQ(r.status, ClassFileRead::badLine);
    ASSERT_EQ(r.nameCuts.size(), 2u);
    EXPECT_EQ(r.nameCuts[0].lineNumber, 2);
    EXPECT_EQ(r.nameCuts[0].text, "0.1,Very shallow");
    EXPECT_EQ(r.nameCuts[0].kept, "Very");
    EXPECT_EQ(r.nameCuts[0].leftOut, "shallow");
    EXPECT_EQ(r.nameCuts[0].at, "blank");
    EXPECT_EQ(r.nameCuts[1].lineNumber, 5);
    EXPECT_EQ(r.nameCuts[1].kept, "a");
    EXPECT_EQ(r.nameCuts[1].leftOut, "/b");
    EXPECT_EQ(r.nameCuts[1].at, "slash");
    // Columns and text after a name: the first line of each.
    EXPECT_EQ(r.columnsLine.lineNumber, 4);
    EXPECT_EQ(r.columnsLine.name, "m");
    EXPECT_EQ(r.columnsLine.held, 0);
    EXPECT_EQ(r.textAfterLine.lineNumber, 6);
    EXPECT_EQ(r.textAfterLine.name, "c d");
    EXPECT_EQ(r.textAfterLine.after, "e");
    r = read("h\n0.1,a,0,0,255\n0.5,b,note\n");
    EXPECT_EQ(r.columnsLine.lineNumber, 2);
    EXPECT_EQ(r.columnsLine.held, 1);
    // With colours the name is its whole field; text after a quoted one is noted.
    r = read("h\n0.1,Very shallow,1,2,3\n1.0,\"Deep\" water,4,5,6\n", true);
    EXPECT_TRUE(r.nameCuts.empty());
    EXPECT_EQ(r.columnsLine.lineNumber, 0);
    EXPECT_EQ(r.textAfterLine.lineNumber, 3);
    EXPECT_EQ(r.textAfterLine.after, "water");
    // In a row with ";" outside quotes only the ";" is noted.
    r = read("h;n\n0,1;0-0,1m\n0,3;Very shallow\n");
    EXPECT_EQ(r.semicolonLine.lineNumber, 2);
    EXPECT_TRUE(r.nameCuts.empty());
    EXPECT_EQ(r.columnsLine.lineNumber + r.textAfterLine.lineNumber, 0);
}

// Lines past 1000 characters are noted where the cut leaves out more than separators, names past
// 100 characters where they are cut.
TEST_F(ClassFileTest, LinesAndNamesPastTheirLengths) {
    const std::string name(101, 'n');
    const ClassFileRead r = read("h\n0.1,a" + std::string(1000, ',') + "\n0.5 " + name + "\n0.8 b" +
                                 std::string(995, ' ') + "x\n1.0 " + std::string(99, 'c') + "\n");
    EXPECT_EQ(r.status, ClassFileRead::ok);
    EXPECT_EQ(r.cutLines, (std::vector<std::int64_t>{4}));
    ASSERT_EQ(r.longNames.size(), 1u);
    EXPECT_EQ(r.longNames[0].lineNumber, 3);
    EXPECT_EQ(r.longNames[0].kept, std::string(100, 'n'));
}

TEST_F(ClassFileTest, LinesToWarnOfAreTheFirstOfTheirKind) {
    ClassFileRead r = read("Depth (m);Hazard\n0,15;Shallow\n0,5;Wading\n1,0;Deep\n");
    EXPECT_EQ(r.status, ClassFileRead::ok);
    EXPECT_EQ(r.semicolonLine.lineNumber, 2);
    EXPECT_EQ(r.semicolonLine.text, "0,15;Shallow");
    EXPECT_EQ(r.heldMoreLine.lineNumber, 0);
    r = read(",Depth,Hazard\n0,0.15,Shallow\n1,0.5,Wading\n");
    EXPECT_EQ(r.semicolonLine.lineNumber, 0);
    EXPECT_EQ(r.heldMoreLine.lineNumber, 2);
    EXPECT_EQ(r.heldMoreLine.text, "0,0.15,Shallow");
    EXPECT_EQ(r.heldMoreLine.held, 2);
    // Noted in front of a fault further down.
    r = read("h\n0.1 a\n0.2,b;c\n0.3 0.4 x\nlow\n");
    EXPECT_EQ(r.status, ClassFileRead::badLine);
    EXPECT_EQ(r.lineNumber, 5);
    EXPECT_EQ(r.semicolonLine.lineNumber, 3);
    EXPECT_EQ(r.heldMoreLine.lineNumber, 4);
    // The examples' own tables: nothing.
    for (const char* table : {"classes.csv", "bins.csv"}) {
        r = read(readFile(gmtest::dataPath(std::string("../../examples/data/") + table)));
        EXPECT_EQ(r.status, ClassFileRead::ok) << table;
        EXPECT_EQ(r.semicolonLine.lineNumber + r.heldMoreLine.lineNumber, 0) << table;
        EXPECT_FALSE(r.headerReadsAsData) << table;
        EXPECT_TRUE(r.nameCuts.empty()) << table;
    }
}

TEST(ValueClasses, OrderAndRamp) {
    EXPECT_EQ(firstClassOutOfOrder(uppers({0.1f, 0.5f, 1.0f})), 0);
    EXPECT_EQ(firstClassOutOfOrder(uppers({0.5f, 0.5f, 1.0f})), 0);  // equal values pass
    EXPECT_EQ(firstClassOutOfOrder(uppers({0.1f, 0.5f, 0.2f, 0.1f})), 3);
    EXPECT_EQ(firstClassOutOfOrder(uppers({0.5f, kNaN, 0.2f})), 0);  // no comparison across NaN

    std::vector<ValueClass> c = uppers({1, 2, 3});
    setRedRamp(c);
    EXPECT_EQ(c[0].red, 63);
    EXPECT_EQ(c[1].red, 127);
    EXPECT_EQ(c[2].red, 191);
    EXPECT_EQ(c[2].green + c[2].blue, 0);
    c = uppers({1, 2, 3, 4});
    setRedRamp(c);
    EXPECT_EQ((std::vector<int>{c[0].red, c[1].red, c[2].red, c[3].red}),
              (std::vector<int>{51, 102, 153, 204}));
}

TEST(ValueClasses, ClassesOfValuesAtAndAroundTheEdges) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<ValueClass> classes = uppers({0.1f, 0.5f, 1.0f});
    const ClassFinder finder(classes);
    const std::vector<float> values = {0.1f, 0.3f, 1.0f, 1.7f,    -5.0f, 0.5f, std::nextafter(0.5f, 1.0f),
                                       -inf, inf,  kNaN, -9999.0f};
    const std::vector<float> expected = {1, 2, 3, 4, 1, 2, 3, 1, 4, 4, -9999.0f};
    std::vector<float> out(values.size());
    classifyCells(values, -9999.0f, finder, out);
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(out[i], expected[i]) << "value " << values[i];

    ClassCounts counts(finder);
    countClassCells(values, -9999.0f, finder, counts);
    EXPECT_EQ(counts.total, 10);
    EXPECT_EQ(counts.counts, (std::vector<std::int64_t>{3, 2, 2, 3}));
}

TEST(ValueClasses, OrderedAndUnorderedTablesAgreeWithTheFirstMatch) {
    // Random values (with runs longer than one block) against tables with equal values, NaN
    // entries and infinities; the ordered path and the plain search must give the same class.
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::vector<ValueClass>> tables = {
        uppers({-1.0f, 0.0f, 0.0f, 0.25f, 3.0f}),
        uppers({-inf, 0.5f, inf}),
        uppers({0.5f, kNaN, 0.2f, 0.7f}),
        uppers({kNaN, kNaN}),
        uppers({1.0f, 2.0f}),
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-2.0f, 4.0f);
    std::vector<float> values(10000);
    for (float& v : values) v = u(rng);
    values[5] = 0.0f;
    values[6] = -0.0f;
    values[7] = 0.25f;
    values[8] = kNaN;
    for (const auto& table : tables) {
        const ClassFinder finder(table);
        std::vector<std::int32_t> numbers(values.size());
        finder.find(values.data(), values.size(), numbers.data());
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(numbers[i], linearClass(values[i], table)) << "value " << values[i];
    }
}

TEST(ValueClasses, HistogramTable) {
    std::vector<ValueClass> bins = uppers({0.5f, 1.0f});
    bins[0].name = "Low";
    bins[1].name = "High  ";
    EXPECT_EQ(
        histogramTable(bins, std::vector<std::int64_t>{2, 1, 1}, 4),
        (std::vector<std::string>{"\"Bin\",\"Label\",\"Count\",\"Percentage\"", "0.5,Low,           2, 50.00",
                                  "1.,High,           1, 25.00", "Above 1.,Above 1.,           1, 25.00"}));
    // A count of 1234; 100 per cent and 7.5 per cent; no valid cell at all gives 0 per cent.
    const auto lines = histogramTable(bins, std::vector<std::int64_t>{1234, 0, 0}, 1234);
    EXPECT_EQ(lines[1], "0.5,Low,        1234,100.00");
    EXPECT_EQ(histogramTable(bins, std::vector<std::int64_t>{15, 185, 0}, 200)[1],
              "0.5,Low,          15,  7.50");
    EXPECT_EQ(histogramTable(bins, std::vector<std::int64_t>{0, 0, 0}, 0)[3],
              "Above 1.,Above 1.,           0,  0.00");
}

class ClassGridTest : public core::MessageFixture {
protected:
    TempDir dir;
};

TEST_F(ClassGridTest, LegendAndRowsOfTheAsciiClassGrid) {
    std::vector<ValueClass> classes = uppers({0.1f, 0.5f});
    classes[0].name = "Low";
    classes[1].name = "Medium  ";
    classes[1].red = 0;
    classes[1].green = 128;
    classes[1].blue = 255;
    Grid g;
    ASSERT_EQ(g.allocate(201, 2, -9999.0f), 0);
    g(201, 1) = 1.0f;
    g(200, 2) = 3.0f;
    g(1, 1) = 2.0f;
    const std::string path = dir.file("c.asc");
    int unit = 0;
    core::OPENFREEUNIT(unit, "O ", path);
    WRITECLASSGRIDLEGEND(unit, classes);
    WRITECLASSGRIDROWS(unit, g, -9999.0f);
    core::CLOSER(unit);
    // Each colour in 4 characters after the blank that follows the name.
    std::string expected =
        "nClasses  3\n  1 \"Low\"    0   0   0\n  2 \"Medium\"    0 128 255\n  3 \"Above\"  255   0   0\n"
        "   1   0\n   0   3\n";
    for (int i = 199; i >= 2; --i) expected += "   0   0\n";
    expected += "   2   0\n";
    EXPECT_EQ(readFile(path), expected);
    EXPECT_NE(output().find("     200     100"), std::string::npos);
}

}  // namespace
}  // namespace gm::grids
