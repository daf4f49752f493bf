// DBF attribute tables: the header and records as written, data lines split into fields,
// numbers kept (or fitted) in their fields, files read back (also files laid out by other
// writers), and the errors of bad files and bad values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/units.h"
#include "gis/dbf.h"
#include "gis/mifreader.h"
#include "platform/today.h"
#include "shp_fixture.h"
#include "support/testutil.h"

namespace gm::gis::shptest::dbf_test {
namespace {

using gmtest::TempDir;

class DbfTest : public ShpFixture {
protected:
    TempDir dir;

    // Opens a new .dbf on the entry of slot 1 and writes its header.
    DbfHeader& create(const std::string& path) {
        DbfHeader& dbf = dbfHeader(1, 1);
        core::OPENFREEUNIT(dbf.dbfUnit, "BO", path);
        dbfWriteHeader(gisAttributeDefinition(), dbf);
        return dbf;
    }
    // Writes a whole table of data lines and finishes it.
    void writeTable(const std::string& path, const std::vector<std::string>& lines) {
        DbfHeader& dbf = create(path);
        for (const std::string& line : lines) {
            ++dbf.nRecordsDone;
            dbfWriteDataLine(dbf, line, "dbfdataline");
        }
        dbfFinish(dbf);
    }
    // Opens an existing .dbf on the entry of slot 2 and reads its header.
    DbfHeader& open(const std::string& path) {
        DbfHeader& dbf = dbfHeader(2, 1);
        core::OPENFREEUNIT(dbf.dbfUnit, "BI", path);
        dbfReadHeader(dbf);
        return dbf;
    }
    // Reads records until the end byte; the lines read.
    std::vector<std::string> readAll(DbfHeader& dbf) {
        std::vector<std::string> lines;
        bool end = false;
        for (int guard = 0; guard < 1000; ++guard) {
            std::string line;
            dbfReadRecord(dbf, end, line);
            if (end) break;
            lines.push_back(line);
        }
        return lines;
    }
    // The record bytes of a data line for the fields Num N(8), Street C(20), Level N(16,5).
    std::string recordOf(const std::string& line) {
        DbfHeader& dbf = create(dir.file("fields.dbf"));
        return dbfRecordText(dbf, line, "dbfdataline");
    }
    void defineThree() {
        defineAttributes({{"Num", "Integer", 0}, {"Street", "Char", 20}, {"Level", "Float", 0}});
    }
};

// "F" and a number (a field name of the tables with many fields).
std::string numbered(int i) {
    std::string name = "F";
    name += std::to_string(i);
    return name;
}
std::string right(const std::string& s, size_t w) { return std::string(w - s.size(), ' ') + s; }
std::string left(const std::string& s, size_t w) { return s + std::string(w - s.size(), ' '); }

// A .dbf file laid out by hand: fields (name bytes, type, length, decimals), records (each
// with its deletion flag), and the count, header and record lengths as given.
struct HandField {
    std::string name;  // up to 11 bytes, may hold bytes after a zero byte
    char type;
    int length;
    int decimals;
};
std::string handDbf(const std::vector<HandField>& fields, const std::vector<std::string>& records, int count,
                    int headerLength, int recordLength, bool endByte = true) {
    std::string s(32, '\0');
    s[0] = 3;
    s[1] = 120;
    s[2] = 1;
    s[3] = 2;
    auto put32 = [&](size_t at, int32_t v) {
        for (int k = 0; k < 4; ++k)
            s[at + k] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF);
    };
    put32(4, count);
    s[8] = static_cast<char>(headerLength & 0xFF);
    s[9] = static_cast<char>(headerLength >> 8);
    s[10] = static_cast<char>(recordLength & 0xFF);
    s[11] = static_cast<char>(recordLength >> 8);
    for (const HandField& f : fields) {
        std::string d(32, '\0');
        for (size_t i = 0; i < f.name.size() && i < 11; ++i) d[i] = f.name[i];
        d[11] = f.type;
        d[16] = static_cast<char>(f.length);
        d[17] = static_cast<char>(f.decimals);
        s += d;
    }
    s += '\r';
    if (static_cast<int>(s.size()) < headerLength) s.resize(static_cast<size_t>(headerLength), '\0');
    for (const std::string& r : records) s += left(r, static_cast<size_t>(recordLength));
    if (endByte) s += '\x1a';
    return s;
}

TEST_F(DbfTest, HeaderHoldsVersionDateCountsAndOneDescriptorPerField) {
    defineAttributes({{"Name", "Char", 20},
                      {"Wet", "logical", 0},
                      {"Depth", "Float", 0},
                      {"Count", "INTEGER", 0},
                      {"Cost", "Decimal", 12},
                      {"A very-long name!", "Char(5)", 5}});
    const std::string path = dir.file("t.dbf");
    writeTable(path, {"\"x\",T,1,2,3,\"y\"", "\"z\",F,4,5,6,\"w\""});
    const std::string b = bytesOf(path);
    const platform::CalendarDate today = platform::todaysDate();
    EXPECT_EQ(static_cast<unsigned char>(b[0]), 3);
    EXPECT_EQ(static_cast<unsigned char>(b[1]), today.year - 1900);
    EXPECT_EQ(static_cast<unsigned char>(b[2]), today.month);
    EXPECT_EQ(static_cast<unsigned char>(b[3]), today.day);
    EXPECT_EQ(int32At(b, 4, false), 2);                     // final count written at close
    EXPECT_EQ(int32At(b, 8, false) & 0xFFFF, 32 * 6 + 33);  // header length
    EXPECT_EQ(int32At(b, 10, false) & 0xFFFF, 20 + 1 + 16 + 8 + 12 + 5 + 1);
    struct Expect {
        const char* name;
        char type;
        int length, decimals;
    } expect[] = {{"Name", 'C', 20, 0}, {"Wet", 'C', 1, 0},   {"Depth", 'N', 16, 5},
                  {"Count", 'N', 8, 0}, {"Cost", 'N', 12, 0}, {"Averylongn", 'C', 5, 0}};
    for (int i = 0; i < 6; ++i) {
        const size_t at = 32 + 32 * static_cast<size_t>(i);
        std::string name(expect[i].name);
        EXPECT_EQ(b.substr(at, 11), name + std::string(11 - name.size(), '\0')) << i;
        EXPECT_EQ(b[at + 11], expect[i].type) << i;
        EXPECT_EQ(static_cast<unsigned char>(b[at + 16]), expect[i].length) << i;
        EXPECT_EQ(static_cast<unsigned char>(b[at + 17]), expect[i].decimals) << i;
    }
    EXPECT_EQ(b[32 + 32 * 6], '\r');
    EXPECT_EQ(b.size(), static_cast<size_t>(32 * 6 + 33 + 2 * 63 + 1));
    EXPECT_EQ(b.back(), '\x1a');
}

TEST_F(DbfTest, DataLinesSplitIntoFieldsAndNumbersFillTheirFields) {
    defineThree();
    struct Case {
        const char* line;
        std::string num, street, level;
    } cases[] = {
        // A number that fits its field is written as the caller gave it.
        {"7,\"Main St\",1.5", "7", "Main St", "1.5"},
        {"7 'Main St' 1.5", "7", "Main St", "1.5"},
        {"-12 , \"a, b/c\" , -2.25", "-12", "a, b/c", "-2.25"},
        {"2.5,\"\",0.000001234567", "2.5", "", "0.000001234567"},  // no digit lost
        {"3,\"abcdefghijklmnopqrstuvwxyz\",0", "3", "abcdefghijklmnopqrst", "0"},
        // An exponent or a longer text takes the field's decimals (ties to even), never losing
        // a leading digit.
        {"1e3,\"say \"\"hi\"\"\",2.5e-1", "1000", "say \"hi\"", "0.25000"},
        {"15D-1,\"\",-1.5d2", "2", "", "-150.00000"},
        {"123.456789,\"\",1234567890.123456", "123", "", "1234567890.12346"},
        {"-123456.5,\"\",1", "-123456", "", "1"},
        {",,", "", "", ""},                 // nothing between commas: blank fields
        {"3", "3", "", ""},                 // the line ends early: blank fields
        {"4,12/03/2020,5", "4", "12", ""},  // an unquoted slash ends the list
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recordOf(c.line), " " + right(c.num, 8) + left(c.street, 20) + right(c.level, 16))
            << c.line;
        core::CLOSER(dbfHeader(1, 1).dbfUnit);
    }
}

// A text longer than its field keeps the characters that fit whole, in the set of the layer's
// text: a letter of several bytes is never split (a UTF-8 é, a GBK 中), and a text written into
// a numeric field is cut so too.
TEST_F(DbfTest, TextsAreCutToTheirFieldsBetweenCharacters) {
    defineThree();
    struct Case {
        core::LayerCharset charset;
        std::string line, num, street;
    } cases[] = {
        {{}, "3,\"abcdefghijklmnopqrs\xc3\xa9\",0", "3", "abcdefghijklmnopqrs"},
        {{}, "3,\"abcdefghijklmnopqr\xc3\xa9\",0", "3", "abcdefghijklmnopqr\xc3\xa9"},
        {core::cpgCharset("936"), "3,\"abcdefghijklmnopqrs\xd6\xd0\",0", "3", "abcdefghijklmnopqrs"},
        {core::cpgCharset("1252"), "3,\"abcdefghijklmnopqrs\xe9\xe9\",0", "3", "abcdefghijklmnopqrs\xe9"},
        {{}, "abcdefg\xc3\xa9,\"\",0", "abcdefg", ""},
    };
    for (const Case& c : cases) {
        DbfHeader& dbf = create(dir.file("fields.dbf"));
        dbf.charset = c.charset;
        EXPECT_EQ(dbfRecordText(dbf, c.line, "dbfdataline"),
                  " " + right(c.num, 8) + left(c.street, 20) + right("0", 16))
            << c.line;
        core::CLOSER(dbf.dbfUnit);
    }
}

TEST_F(DbfTest, AnEmptyValueNeverRepeatsThePreviousRecord) {
    defineThree();
    const std::string path = dir.file("t.dbf");
    writeTable(path, {"1,\"A street\",1", "2,,", "3"});
    DbfHeader& dbf = open(path);
    EXPECT_EQ(readAll(dbf), (std::vector<std::string>{"       1,\"A street\",               1",
                                                      "       2,\"\",", "       3,\"\","}));
}

// A text in a numeric field is written as text, cut to the field and right-aligned; the first
// one of each field warns, and the layer goes on.
TEST_F(DbfTest, TextInANumericFieldIsWrittenAsTextWithAWarning) {
    defineThree();
    const std::string path = dir.file("t.dbf");
    output();
    writeTable(path, {"NA,\"a\",nan", "x1,\"b\",1.5", "abcdefghijk,\"c\",n/a", "4,\"d\",\"not known\""});
    const std::string out = output();
    for (const char* warning :
         {"WARNING - The value \"NA\" of the numeric .dbf field Num is not a number: it is "
          "written as text (so is any further one in this field).",
          "WARNING - The value \"nan\" of the numeric .dbf field Level is not a number"}) {
        EXPECT_NE(out.find(warning), std::string::npos) << out;
    }
    EXPECT_EQ(out.find("\"x1\""), std::string::npos) << out;  // one warning a field
    DbfHeader& dbf = open(path);
    EXPECT_EQ(readAll(dbf), (std::vector<std::string>{
                                "      NA,\"a\",             nan", "      x1,\"b\",             1.5",
                                "abcdefgh,\"c\",               n", "       4,\"d\",       not known"}));
}

TEST_F(DbfTest, ValuesThatDoNotFitEndTheRun) {
    defineThree();
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"123456789,\"x\",1",
         "ERROR - The value 123456789 does not fit the numeric .dbf field Num of width 8 with 0 decimals."},
        {"1,\"x\",12345678901.50001",
         "ERROR - The value 12345678901.50001 does not fit the numeric .dbf field Level of width 16 with 5 "
         "decimals."},
        {"1,\"x\"y,1", "Should not be here [dbfdataline] - please contact "},
    };
    for (const Case& c : cases) {
        std::string out = fatal([&] { recordOf(c.line); });
        EXPECT_NE(out.find(c.message), std::string::npos) << c.line << "\n" << out;
        core::resetUnits();
    }
}

TEST_F(DbfTest, RecordsReadBackAsDataLines) {
    defineAttributes({{"ID", "Char", 10}, {"LEVEL", "Float", 0}, {"N", "Integer", 0}});
    const std::string path = dir.file("levels.dbf");
    writeTable(path, {"\"A1\",12.5,3", "\"\",,-4", "\"B \"\"q\"\"\",-0.25,"});
    output();
    DbfHeader& dbf = open(path);
    EXPECT_NE(output().find("DBF file contains 3 records.\n3 DBF Fields (Name [#/Type/Length]): ID [1/C/10]  "
                            "LEVEL [2/N/16]  N [3/N/8]  \n"),
              std::string::npos);
    EXPECT_EQ(dbf.nFields, 3);
    EXPECT_EQ(dbf.fieldName, (std::vector<std::string>{"ID", "LEVEL", "N"}));
    EXPECT_EQ(dbf.fieldType, (std::vector<std::string>{"C", "N", "N"}));
    EXPECT_EQ(dbf.fieldLength, (std::vector<int>{10, 16, 8}));
    EXPECT_EQ(dbf.fieldDecimals, (std::vector<int>{0, 5, 0}));
    EXPECT_EQ(readAll(dbf), (std::vector<std::string>{"\"A1\",            12.5,       3", "\"\",,      -4",
                                                      "\"B \"\"q\"\"\",           -0.25,"}));
    EXPECT_EQ(dbf.nRecordsDone, 3);
}

TEST_F(DbfTest, ReaderFollowsTheHeaderLayoutOfOtherWriters) {
    // Header longer than its descriptors (263 spare bytes), records longer than their fields,
    // a deleted record, a record flagged with a zero byte, an overflowed number, a name with
    // filler after its zero byte, and a text with a double quote.
    const std::vector<HandField> fields = {{std::string("NAME\0junk", 9), 'C', 6, 0}, {"VAL", 'N', 5, 2}};
    const int header = 32 + 2 * 32 + 1 + 263;
    const std::string path = dir.file("other.dbf");
    gmtest::writeFile(path, handDbf(fields,
                                    {" " + left("ab", 6) + " 1.25", "*" + left("gone", 6) + " 9.99",
                                     std::string(1, '\0') + left("c\"d", 6) + "*****", " "},
                                    4, header, 1 + 6 + 5 + 3));
    DbfHeader& dbf = open(path);
    EXPECT_EQ(dbf.fieldName, (std::vector<std::string>{"NAME", "VAL"}));
    EXPECT_EQ(readAll(dbf), (std::vector<std::string>{"\"ab\", 1.25", "\"c\"\"d\",", "\"\","}));
}

TEST_F(DbfTest, NullNumbersReadAsTheEmptyCellsOfAMidLine) {
    // GDAL, QGIS and ArcGIS write a number field that holds no value (NULL) as asterisks, some
    // writers as blanks; a text left empty is blanks. Each gives the line that the same record
    // gives from a .mid file with its cells left empty, so every reader takes them alike.
    const std::vector<HandField> fields = {
        {"ID", 'C', 4, 0}, {"LEVEL", 'N', 8, 3}, {"FACTOR", 'F', 6, 2}, {"COUNT", 'N', 3, 0}};
    const int length = 1 + 4 + 8 + 6 + 3;
    struct Case {
        const char* what;
        std::string record;  // the four fields after the deletion flag
        const char* line;    // also the record as a .mid line
    } cases[] = {
        {"values", "FM1 " + right("22.870", 8) + right("1.50", 6) + right("7", 3),
         "\"FM1\",  22.870,  1.50,  7"},
        {"asterisks in N and F fields", "FM2 " + std::string(8 + 6 + 3, '*'), "\"FM2\",,,"},
        {"blanks in N and F fields", "FM3 " + std::string(8 + 6 + 3, ' '), "\"FM3\",,,"},
        {"asterisks after blanks", "FM4 " + right("****", 8) + right("**", 6) + right("*", 3), "\"FM4\",,,"},
        {"a text left empty", "    " + right("1.5", 8) + right("2.25", 6) + right("3", 3),
         "\"\",     1.5,  2.25,  3"},
    };
    std::vector<std::string> records;
    for (const Case& c : cases) records.push_back(" " + c.record);
    const std::string path = dir.file("nulls.dbf");
    gmtest::writeFile(path, handDbf(fields, records, static_cast<int>(records.size()), 32 * 5 + 1, length));
    DbfHeader& dbf = open(path);
    const std::vector<std::string> lines = readAll(dbf);
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const Case& c = cases[k];
        EXPECT_EQ(lines[k], c.line) << c.what;
        std::string fromMid;
        mifRecordToDataLine(c.line, ',', fromMid);
        EXPECT_EQ(lines[k], fromMid) << c.what;
    }
}

TEST_F(DbfTest, BadFilesEndTheRunWithAClearError) {
    const std::vector<HandField> one = {{"ID", 'C', 4, 0}};
    std::vector<HandField> fields129;
    for (int i = 0; i < 129; ++i) fields129.push_back({numbered(i), 'C', 1, 0});
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty file", "", "ERROR 0404 - End of .dbf file encountered whilst reading header."},
        {"cut in its descriptors", handDbf(one, {}, 0, 65, 5).substr(0, 50),
         "ERROR 0404 - End of .dbf file encountered whilst reading header."},
        {"more records in the header than in the file", handDbf(one, {" a", " b", " c"}, 5, 65, 5),
         "ERROR - The .dbf file is shorter than its header says: 5 records of 5 bytes need 90 bytes, the "
         "file has 81."},
        {"negative count", handDbf(one, {}, -3, 65, 5),
         "ERROR - The .dbf file header gives a negative record count (-3)."},
        {"field length 0", handDbf({{"ID", 'C', 0, 0}}, {}, 0, 65, 1),
         "ERROR 0402 - dbf field length of 0 is outside allowable range of 1 to 255."},
        {"no fields", handDbf({}, {}, 0, 33, 1), "ERROR 0319 - No attributes specified in .dbf file."},
        {"129 fields", handDbf(fields129, {}, 0, 32 * 129 + 33, 130),
         "ERROR 0401 - Exceeded maximum number of dbf Fields."},
        {"129 fields, the file and the limit named", handDbf(fields129, {}, 0, 32 * 129 + 33, 130),
         "/bad.dbf holds more than 128 fields, the most a layer read holds.\n"},
        {"header length too short", handDbf(one, {" a"}, 1, 40, 5),
         "ERROR - The .dbf file header length of 40 bytes is shorter than its 1 field descriptors (65 "
         "bytes)."},
        {"record length too short", handDbf(one, {" a"}, 1, 65, 3),
         "ERROR - The .dbf file record length of 3 bytes is shorter than its fields (5 bytes)."},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("bad.dbf");
        gmtest::writeFile(path, c.bytes);
        std::string out = fatal([&] { open(path); });
        EXPECT_NE(out.find(c.message), std::string::npos) << c.what << "\n" << out;
        core::resetUnits();
    }
}

TEST_F(DbfTest, AnUnknownRecordFlagNamesTheCharacter) {
    const std::string path = dir.file("flag.dbf");
    gmtest::writeFile(path, handDbf({{"ID", 'C', 2, 0}}, {" a", "#b"}, 2, 65, 3));
    DbfHeader& dbf = open(path);
    std::string out = fatal([&] { readAll(dbf); });
    EXPECT_NE(
        out.find("\nERROR 0406 - Unrecognised record identifier found in .dbf file.\nCharacter = # [35]\n"),
        std::string::npos)
        << out;
}

TEST_F(DbfTest, AnEndByteBeforeTheCountedRecordsWarnsAndEndsTheTable) {
    const std::string path = dir.file("short.dbf");
    gmtest::writeFile(path, handDbf({{"ID", 'C', 2, 0}}, {" a", "\x1a", " c"}, 3, 65, 3));
    DbfHeader& dbf = open(path);
    output();
    EXPECT_EQ(readAll(dbf), (std::vector<std::string>{"\"a\""}));
    EXPECT_EQ(output(),
              "WARNING 0405 - Insufficient number of records found in .dbf file.\n"
              "               Found 1, expecting 3.\n");
}

TEST_F(DbfTest, DefinitionsThatCannotBeWrittenEndTheRun) {
    struct Case {
        std::vector<std::tuple<std::string, std::string, int>> fields;
        const char* message;
    } cases[] = {
        {{}, "ERROR 0319 - No attributes specified when writing .dbf file."},
        {{{"Name", "Char", 0}},
         "ERROR 0412 - dbf field length of 0 is outside allowable range of 1 to 255 when writing dbf file."},
        {{{"Name", "Char", 300}},
         "ERROR 0412 - dbf field length of 300 is outside allowable range of 1 to 255 when writing dbf "
         "file."},
        {{{"When", "Date", 0}}, "Should not be here [Unrecognised DBF field] - please contact "},
    };
    for (const Case& c : cases) {
        defineAttributes(c.fields);
        std::string out = fatal([&] { create(dir.file("def.dbf")); });
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        core::resetUnits();
    }
    // A count beyond the attributes the definition holds.
    defineAttributes({{"Name", "Char", 20}});
    gisAttributeDefinition().nField = 2;
    EXPECT_NE(fatal([&] {
                  create(dir.file("def.dbf"));
              }).find("ERROR - The attribute definition of a GIS layer gives 2 attributes but holds 1."),
              std::string::npos);
    core::resetUnits();
    std::vector<std::tuple<std::string, std::string, int>> many;
    for (int i = 0; i < 129; ++i) many.emplace_back(numbered(i), "Integer", 0);
    defineAttributes(many);
    EXPECT_NE(fatal([&] {
                  create(dir.file("def.dbf"));
              }).find("ERROR 0411 - Exceeded maximum number of dbf Fields trying to write dbf file."),
              std::string::npos);
}

TEST_F(DbfTest, UnsignedConversionsKeepTheBitPattern) {
    EXPECT_EQ(i1u(0), 0);
    EXPECT_EQ(i1u(127), 127);
    EXPECT_EQ(i1u(128), -128);
    EXPECT_EQ(i1u(255), -1);
    EXPECT_EQ(i2u(32768), -32768);
    EXPECT_EQ(i2u(65535), -1);
    EXPECT_EQ(i4u(4294967295LL), -1);
    EXPECT_EQ(i4u(2147483648LL), INT32_MIN);
    EXPECT_NE(fatal([] { i1u(256); }).find("Should not be here [i1u: i4 outside range] - please contact "),
              std::string::npos);
    EXPECT_NE(fatal([] { i2u(-1); }).find("Should not be here [i2u: i4 outside range]"), std::string::npos);
    EXPECT_NE(fatal([] { i4u(4294967296LL); }).find("Should not be here [i4u: i8 outside range]"),
              std::string::npos);
}

}  // namespace
}  // namespace gm::gis::shptest::dbf_test
