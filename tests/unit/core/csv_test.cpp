// CSV fields by position and keyword values.
#include "core/csv.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "support/message_fixture.h"

namespace gm::core {
namespace {

// NEXTUNQUOTEDCOMMA gives the 1-based position of the first comma outside quotes, or 0 when there
// is none. In "'it''s, ok',1" the doubled quote closes the quoted stretch and at once reopens it,
// so the comma after "s" (position 7) stays quoted and the answer is the comma at 12. A quote that
// is never closed hides every later comma, which gives 0.
TEST(NextUnquotedComma, SkipsQuotedCommas) {
    const std::pair<std::string, int> cases[] = {
        {"a,b", 2},
        {"'x,y',z", 6},
        {"'it''s, ok',1", 12},
        {"\"a,\"\"b\",c", 8},
        {"\"x,y',z\",w", 6},  // either quote character closes a quoted stretch
        {"abc", 0},
        {"", 0},
        {",", 1},
        {"'open, never closed", 0},
    };
    for (const auto& [text, pos] : cases) EXPECT_EQ(NEXTUNQUOTEDCOMMA(text), pos) << text;
}

TEST(CsvColumn, FindsTheFieldByName) {
    // CSVCOLUMN returns the 1-based number of the field whose trimmed text equals the name,
    // ignoring case, and returns its third argument when no field matches. Here "Name" is field 2
    // despite its blanks, and "Missing" gives back 9.
    EXPECT_EQ(CSVCOLUMN("ID, Name ,Depth", "name", 9), 2);
    EXPECT_EQ(CSVCOLUMN("ID, Name ,Depth", "Missing", 9), 9);
    // Double quotes around a header field are stripped before the comparison, so "\"Depth\"" still
    // matches "depth".
    EXPECT_EQ(CSVCOLUMN("\"ID\",\"Depth\"", "depth", 0), 2);
    EXPECT_EQ(CSVCOLUMN("a,\tb", "B", 0), 2);
    EXPECT_EQ(CSVCOLUMN("", "a", -1), -1);
    // Quotes do not protect commas here.
    EXPECT_EQ(CSVCOLUMN("'x,y',z", "z", 0), 3);
}

// The line, the 1-based field to read, whether the read succeeds, and the value expected
// afterwards, which is 0 in every failing case.
struct ValueCase {
    std::string line;
    int n;
    bool ok;
    float value;
};

// CSVVALUE succeeds only when field n exists and, with its blanks removed, is a whole number. A
// missing field (field 3 of "a,1.5"), an empty or blank-only field, and text with trailing letters
// such as "1.5x" all fail.
TEST(CsvValue, ReadsOneNumericField) {
    const ValueCase cases[] = {
        {"a,1.5", 2, true, 1.5f},    {"a,1.5", 3, false, 0.0f},
        {"a,,3", 2, false, 0.0f},    {"a,,3", 3, true, 3.0f},
        {"12", 1, true, 12.0f},      {" 1 2 ,x", 1, true, 12.0f},  // blanks inside a field do not count
        {"2.5e2,", 1, true, 250.0f}, {"x,abc", 2, false, 0.0f},
        {"1.5x", 1, false, 0.0f},    {"a,   ", 2, false, 0.0f},
        {"-.5", 1, true, -0.5f},
    };
    for (const auto& c : cases) {
        // v starts at 99, so the failing cases, which expect 0, show that CSVVALUE writes 0 on
        // failure instead of leaving v as it was.
        float v = 99.0f;
        EXPECT_EQ(CSVVALUE(c.line, c.n, v), c.ok) << c.line << " " << c.n;
        EXPECT_EQ(v, c.value) << c.line << " " << c.n;
    }
}

struct ExtractCase {
    std::string line, keyword;
    int column;
    std::string value, valueRem;
};

// With a keyword found in the line, both routines start at the text after its "=". EXTRACTSTRING
// stops at the next unquoted comma and drops the quotes, while EXTRACTSTRINGREM keeps the rest of
// the line. With an empty keyword the 1-based column picks a comma field, and column 0, an empty
// field or a column past the last all give "".
TEST(ExtractString, ByKeywordOrColumn) {
    const ExtractCase cases[] = {
        {"Name = 'Main St', Depth = 2", "depth", 0, "2", "2"},
        {"Name = 'Main St', Depth = 2", "name", 0, "Main St", "Main St, Depth = 2"},
        {"Name = 'Main St', Depth = 2", "NAME  ", 0, "Main St", "Main St, Depth = 2"},
        {"1,'Smith, J',,4", "", 2, "Smith, J", "Smith, J"},
        {"1,'Smith, J',,4", "", 3, "", ""},
        {"1,'Smith, J',,4", "", 4, "4", "4"},
        {"1,'Smith, J',,4", "", 5, "", ""},
        {"1,'Smith, J',,4", "", 1, "1", "1"},
        {"1,2", "", 0, "", ""},
        {"1,2", "absent", 2, "2", "2"},  // a keyword not in the line falls back to the column
        {"a = \"x,y\" , b=1", "a", 0, "x,y", "x,y , b=1"},
    };
    for (const auto& c : cases) {
        // The keyword is found whatever its case ("name" and "NAME  " both find "Name"), while the
        // value keeps the case it has in the line.
        const std::string lower = LOWERCASE(c.line);
        EXPECT_EQ(EXTRACTSTRING(c.line, lower, c.keyword, c.column), c.value) << c.line << " " << c.keyword;
        EXPECT_EQ(EXTRACTSTRINGREM(c.line, lower, c.keyword, c.column), c.valueRem)
            << c.line << " " << c.keyword;
    }
}

// FIRSTUNQUOTEDWORD removes the first word from text and returns it, splitting at the first blank
// outside quotes and dropping those quotes, so "'a b.txt'" comes back as the single word "a
// b.txt".
TEST(FirstUnquotedWord, SplitsAtTheFirstUnquotedBlank) {
    std::string text = "copy 'a b.txt' c.txt";
    EXPECT_EQ(FIRSTUNQUOTEDWORD(text), "copy");
    EXPECT_EQ(text, "'a b.txt' c.txt");
    EXPECT_EQ(FIRSTUNQUOTEDWORD(text), "a b.txt");
    EXPECT_EQ(text, "c.txt");
    EXPECT_EQ(FIRSTUNQUOTEDWORD(text), "c.txt");
    EXPECT_EQ(text, "");
    EXPECT_EQ(FIRSTUNQUOTEDWORD(text), "");

    // A leading blank ends an empty first word; only that one blank is consumed, which leaves
    // "lead".
    text = " lead";
    EXPECT_EQ(FIRSTUNQUOTEDWORD(text), "");
    EXPECT_EQ(text, "lead");
}

// The text fields of the tables written are UTF-8: valid UTF-8 byte for byte as it stands, other
// text read in the set declared (none: Windows-1252), then quoted as a CSV reader needs.
TEST(CsvTextFields, WrittenInUtf8) {
    struct Case {
        std::string text;
        std::string codePage;  // as a .cpg declares it
        std::string field;     // csvFieldText
        std::string quoted;    // csvQuotedText
    } cases[] = {
        {"d\xC3\xA9"
         "bit.asc",
         "",
         "d\xC3\xA9"
         "bit.asc",
         "\"d\xC3\xA9"
         "bit.asc\""},
        {"d\xE9"
         "bit.asc ",
         "",
         "d\xC3\xA9"
         "bit.asc",
         "\"d\xC3\xA9"
         "bit.asc\""},
        {"\x93Q\x94,\x80", "", "\"\xE2\x80\x9CQ\xE2\x80\x9D,\xE2\x82\xAC\"",
         "\"\xE2\x80\x9CQ\xE2\x80\x9D,\xE2\x82\xAC\""},
        {"say \"\xE9\"", "", "\"say \"\"\xC3\xA9\"\"\"", "\"say \"\"\xC3\xA9\"\"\""},
        {"\xCC\xEE\xF1", "CP1251", "\xD0\x9C\xD0\xBE\xD1\x81", "\"\xD0\x9C\xD0\xBE\xD1\x81\""},
    };
    // csvFieldText quotes a field only when it needs to: the third case holds a comma, and the
    // fourth holds double quotes, each of which is doubled. csvQuotedText wraps every field, and
    // the second case shows a trailing blank dropped by both.
    for (const Case& c : cases) {
        EXPECT_EQ(csvFieldText(c.text, cpgCharset(c.codePage)), c.field) << c.text;
        EXPECT_EQ(csvQuotedText(c.text, cpgCharset(c.codePage)), c.quoted) << c.text;
    }
    // The one-argument form converts the text as the cases with an empty codePage do.
    EXPECT_EQ(csvFieldText("r\xE9sultat.asc"), "r\xC3\xA9sultat.asc");
}

// The :: routines are the exported forms. Each string comes as a pointer plus a length, booleans
// come back as 1 or 0, and string results are written into the caller's buffer with their full
// length returned.
TEST(CsvExports, WrappersReachTheRoutines) {
    const std::string line = "ID,Name = 'Main St',Depth = 2.5";
    const std::string lower = LOWERCASE(line);
    const auto n = [](const std::string& s) { return static_cast<int64_t>(s.size()); };
    // The 2 is the length of "id"; the trailing 0 is the default column, which is not used because
    // ID is field 1.
    EXPECT_EQ(::CSVCOLUMN(line.data(), n(line), "id", 2, 0), 1);
    float v = -1.0f;
    EXPECT_EQ(::CSVVALUE("a,4.25", 6, 2, &v), 1);
    EXPECT_EQ(v, 4.25f);
    char out[5];
    // The 4 is the length of "name". The value "Main St" is 7 characters long, so 7 is returned
    // although only 5 of them fit in out.
    EXPECT_EQ(::EXTRACTSTRING(line.data(), n(line), lower.data(), n(lower), "name", 4, 0, out, sizeof out),
              7);
    EXPECT_EQ(std::string(out, 5), "Main ");  // cut at the buffer, full length returned
    char rem[64];
    // The remainder "Main St,Depth = 2.5" is 19 characters and fits in 64 bytes, and EXPECT_STREQ
    // shows a NUL is written after it.
    EXPECT_EQ(::EXTRACTSTRINGREM(line.data(), n(line), lower.data(), n(lower), "name", 4, 0, rem, sizeof rem),
              19);
    EXPECT_STREQ(rem, "Main St,Depth = 2.5");
    EXPECT_EQ(::EXTRACTREAL(line.data(), n(line), lower.data(), n(lower), "depth", 5, 0, 0.0f), 2.5f);
    // An empty keyword with column 9, past the line's three fields, gives back the default 77.
    EXPECT_EQ(::EXTRACTINTEGER(line.data(), n(line), lower.data(), n(lower), "", 0, 9, 77), 77);
}

using ExtractNumberTest = MessageFixture;

TEST_F(ExtractNumberTest, ReadsIntegersAndReals) {
    const std::string line = "1,2, 7 ,x";
    const std::string lower = LOWERCASE(line);
    // Field 3 of "1,2, 7 ,x" is " 7 ", which reads as 7 once trimmed. Field 6 does not exist, so
    // the default -1 comes back.
    EXPECT_EQ(EXTRACTINTEGER(line, lower, "", 3, -1), 7);
    EXPECT_EQ(EXTRACTINTEGER(line, lower, "", 6, -1), -1);
    EXPECT_EQ(EXTRACTREAL(line, lower, "", 2, -1.0f), 2.0f);
    // After the "=", only the leading number is read, so the trailing " m" and " apples" are
    // ignored and nothing is printed.
    EXPECT_EQ(EXTRACTREAL("Depth = 2.5 m", "depth = 2.5 m", "Depth", 0, 0.0f), 2.5f);
    EXPECT_EQ(EXTRACTINTEGER("n = 12 apples", "n = 12 apples", "n", 0, 0), 12);
    EXPECT_EQ(output(), "");
}

// The line, the keyword, the column, whether an integer or a real is wanted, and the exact message
// printed before the run ends.
struct FailCase {
    std::string line, keyword;
    int column;
    bool integer;
    std::string message;
};

// Each unreadable value prints its message, then "Press Enter to Close", and throws FatalExit. A
// read by column names its empty keyword as "the  field", the trailing blank of "n " is dropped
// from the message, and "2.5" fails as an integer. A keyword with no "=" after it gives ERROR
// 0203, whether a number or a string is asked for.
TEST_F(ExtractNumberTest, UnreadableValuesEndTheRun) {
    const FailCase cases[] = {
        {"1,2, 7 ,x", "", 4, true,
         " Could not convert \"x\" in column  4 to an integer value for the  field.\n"},
        {"Depth = deep", "Depth", 0, false,
         " Could not convert \"deep\" in column  0 to a real value for the Depth field.\n"},
        {"n = 2.5", "n ", 1, true,
         " Could not convert \"2.5\" in column  1 to an integer value for the n field.\n"},
        {"Count 5", "count", 0, true, "\nERROR 0203 - No \"=\" sign found after keyword \"count\".\n"},
        {"Count 5", "count", 0, false, "\nERROR 0203 - No \"=\" sign found after keyword \"count\".\n"},
    };
    for (const auto& c : cases) {
        const std::string lower = LOWERCASE(c.line);
        if (c.integer)
            EXPECT_THROW(EXTRACTINTEGER(c.line, lower, c.keyword, c.column, 0), FatalExit) << c.line;
        else
            EXPECT_THROW(EXTRACTREAL(c.line, lower, c.keyword, c.column, 0.0f), FatalExit) << c.line;
        EXPECT_EQ(output(), c.message + "\nPress Enter to Close\n") << c.line;
    }
    EXPECT_THROW(EXTRACTSTRING("Count 5", "count 5", "count", 0), FatalExit);
    EXPECT_THROW(EXTRACTSTRINGREM("Count 5", "count 5", "Count", 0), FatalExit);
    // Seven calls end the run here, but errors reaches only 4, so the count is not one per
    // FatalExit.
    EXPECT_EQ(dmessages().errors, 4);
}

}  // namespace
}  // namespace gm::core
