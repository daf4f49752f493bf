#include "core/text.h"

#include <gtest/gtest.h>

#include <string>

namespace gm::core {
namespace {

TEST(TextTests, FlagExists) {
    struct Case {
        const char* line;
        const char* flag;
        bool found;
    };
    const Case cases[] = {
        {"Maximum Vertices == 10", "maximum vertice", true},
        {"anything", "", true},
        {"anything", "     ", true},
        {"", "", true},
        {"", "x", false},
        {"ncols 10", " ncols", false},  // leading blanks of the flag are searched
        {"x  ncols 10", " ncols", true},
        {"ncols      ", "ncols   ", true},  // trailing blanks of both never count
        {"ncol", "ncols", false},
        {"abc ", "c ", true},
        {"Read GIS Branches == a.mif", "read gis branches", true},
    };
    for (const Case& c : cases) EXPECT_EQ(FLAGEXISTS(c.line, c.flag), c.found) << c.line << " / " << c.flag;
}

TEST(TextTests, FlagExistsRetGivesTheLinesOwnText) {
    std::string rest = "old";
    EXPECT_TRUE(FLAGEXISTSRET("cellsize 25.0", "CELLSIZE", rest));
    EXPECT_EQ(rest, " 25.0");
    EXPECT_TRUE(FLAGEXISTSRET("Output Folder == C:\\Run A  ", "output folder", rest));
    EXPECT_EQ(rest, " == C:\\Run A");
    EXPECT_TRUE(FLAGEXISTSRET("abc", "", rest));
    EXPECT_EQ(rest, "abc");
    EXPECT_TRUE(FLAGEXISTSRET("xx yy xx zz", "XX", rest));  // first occurrence
    EXPECT_EQ(rest, " yy xx zz");
    EXPECT_FALSE(FLAGEXISTSRET("cellsize 25.0", "nodata", rest));
    EXPECT_EQ(rest, "");
}

TEST(TextTests, GisKeywordTests) {
    EXPECT_TRUE(READGIS("Read MI Branches == x.mif", " Branches "));
    EXPECT_TRUE(READGIS("read gis branches == x.shp", "Branches"));
    EXPECT_FALSE(READGIS("Write GIS Branches == x.shp", "Branches"));
    EXPECT_TRUE(WRITEGIS("Write MI Network == n.mif", "network"));
    EXPECT_TRUE(WRITEGIS("WRITE GIS NETWORK == n.shp", "Network"));
    EXPECT_FALSE(WRITEGIS("Read GIS Network == n.shp", "Network"));
    EXPECT_TRUE(READROWCOL("Read MID Table == t.mid", "Table"));
    EXPECT_TRUE(READROWCOL("Read RowCol Table == t.csv", "table"));
    EXPECT_FALSE(READROWCOL("Read MI Table == t.mif", "Table"));
}

TEST(TextTests, SameIgnoringQuotesTabsBlanksAndCase) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
        bool sameCs;
    };
    const Case cases[] = {
        {"\"Depth\"", "  depth  ", true, false},
        {"\"Depth\"", "  Depth  ", true, true},
        {"'Depth'", "\tDepth", true, true},
        {"De\"p\"th", "DEPTH", true, false},
        {"Depth", "Dept", false, false},
        {"a b", "ab", false, false},  // inner blanks count
        {"", "   ", true, true},
        {"\"\"", "\t", true, true},
        {"\xE9", "\xC9", false, false},  // only A-Z/a-z change case
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ASAME(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(ASAME(c.b, c.a), c.same) << c.b << " / " << c.a;
        EXPECT_EQ(ASAMECS(c.a, c.b), c.sameCs) << c.a << " / " << c.b;
    }
}

TEST(TextTests, SameComparesAtMostAThousandCharacters) {
    std::string a(1000, 'a');
    std::string b = a;
    a += "x";
    b += "y";
    EXPECT_TRUE(ASAME(a, b));
    // Quotes are deleted before the cut, so they do not use up the thousand.
    std::string quoted = "\"" + std::string(999, 'a') + "\"" + "x";
    EXPECT_FALSE(ASAME(quoted, std::string(999, 'a')));
    EXPECT_TRUE(ASAME(quoted, std::string(999, 'a') + "x"));
}

TEST(TextTests, BlankDeletesTabsFromTheText) {
    std::string t = "\t\t";
    EXPECT_TRUE(BLANK(t));
    EXPECT_EQ(t, "");
    t = " a\tb\t";
    EXPECT_FALSE(BLANK(t));
    EXPECT_EQ(t, " ab");
    EXPECT_TRUE(BLANK(std::string_view(" \t ")));
    EXPECT_FALSE(BLANK(std::string_view("\tx")));
}

TEST(TextTests, NumberLine) {
    struct Case {
        const char* line;
        bool number;
        const char* adjusted;
    };
    const Case cases[] = {
        {"-12.5 3", true, "-12.5 3"},
        {"   ", true, ""},
        {"", true, ""},
        {"ncols 10", false, "ncols 10"},
        {"   .5", true, ".5"},
        {"  7 8 ", true, "7 8"},
        {"+1", false, "+1"},
        {"\t1", false, "\t1"},  // a tab is not a blank
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        EXPECT_EQ(NUMBERLINE(line), c.number) << c.line;
        EXPECT_EQ(line, c.adjusted);
        EXPECT_EQ(NUMBERLINE(std::string_view(c.line)), c.number) << c.line;
    }
}

TEST(TextTests, PositiveIntegerNumber) {
    struct Case {
        const char* text;
        bool integer;
    };
    const Case cases[] = {
        {" 0042", true}, {"", false},   {"   ", false}, {"4 2", false},
        {"+4", false},   {"-4", false}, {"7  ", true},  {"1.0", false},
    };
    for (const Case& c : cases) {
        std::string t = c.text;
        EXPECT_EQ(POSITIVEINTEGERNUMBER(t), c.integer) << '"' << c.text << '"';
        EXPECT_EQ(POSITIVEINTEGERNUMBER(std::string_view(c.text)), c.integer);
    }
    std::string t = "  12";
    POSITIVEINTEGERNUMBER(t);
    EXPECT_EQ(t, "12");
}

TEST(TextTests, Ss256CutsAfter256Characters) {
    EXPECT_EQ(SS256("abc   "), "abc");
    std::string long_ = std::string(256, 'x') + "yz";
    EXPECT_EQ(SS256(long_), std::string(256, 'x'));
    EXPECT_EQ(SS256(std::string(255, 'x') + " y"), std::string(255, 'x'));
}

TEST(TextEditing, OneTextRoutines) {
    using Routine = std::string (*)(std::string_view);
    struct Case {
        const char* name;
        Routine routine;
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {"REMOVETABS", REMOVETABS, "\ta\tb \t", "ab"},
        {"REMOVESPACES", REMOVESPACES, " a b  c ", "abc"},
        {"REMOVEQUOTES", REMOVEQUOTES, "\"it's\" ok", "its ok"},
        {"DOUBLEQUOTE", DOUBLEQUOTE, "say \"hi\"", "say \"\"hi\"\""},
        {"DOUBLEQUOTE", DOUBLEQUOTE, "plain", "plain"},
        {"quoted", quoted, "say \"hi\"  ", "\"say \"\"hi\"\"\""},
        // A CSV field is quoted only where a reader would split it or end it; otherwise as it
        // stands, blanks and apostrophes kept.
        {"csvField", csvField, "0.3, 0.6", "\"0.3, 0.6\""},
        {"csvField", csvField, "a\"b.asc ", "\"a\"\"b.asc\""},
        {"csvField", csvField, "two\nlines\r", "\"two\nlines\r\""},
        {"csvField", csvField, " O'Brien; deep  ", " O'Brien; deep"},
        {"csvField", csvField, "", ""},
        {"UPPERCASE", UPPERCASE, "Depth_max 1.5", "DEPTH_MAX 1.5"},
        {"UPPERCASE", UPPERCASE, "\xE9", "\xE9"},  // only A-Z/a-z change
        {"LOWERCASE", LOWERCASE, "Depth_MAX.ASC", "depth_max.asc"},
        {"LOWERCASE", LOWERCASE, "\xC9", "\xC9"},
        {"TRIMF", TRIMF, "   x  ", "x"},
        {"TRIMF", TRIMF, "\t x", "\t x"},  // a tab is not a blank
        {"TRIMF", TRIMF, "    ", ""},
        {"TRIMF", TRIMF, " a b ", "a b"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.routine(c.text), c.result) << c.name << " of " << c.text;
}

TEST(TextEditing, AttributeNamesAndAlphanumerics) {
    struct Case {
        const char* text;
        const char* clean;
    };
    const Case cases[] = {
        {"Max depth (m)", "Maxdepthm"}, {"%%%", "X"},       {"", "X"}, {"   ", "X"},
        {"Depth_1 [m]", "Depth_1m"},    {"\xE9t\xE9", "t"},
    };
    for (const Case& c : cases) EXPECT_EQ(CLEANATTRIBUTENAME(c.text), c.clean) << c.text;

    EXPECT_EQ(ALPHANUMERICONLY("a-b_c", '_'), "a_b_c");
    EXPECT_EQ(ALPHANUMERICONLY("a-b c!", '\0'), "abc");
    EXPECT_EQ(ALPHANUMERICONLY("%%%", '\0'), "X");
    EXPECT_EQ(ALPHANUMERICONLY("%%%", ' '), "X");  // blanks only is blank
    EXPECT_EQ(ALPHANUMERICONLY("a b!", ' '), "a b");
}

TEST(TextEditing, ReplaceFirstAndAll) {
    // REPLACE changes the first occurrence, REPLACEALL every one; the search ignores case, the
    // replacement goes in as written; searched and replacement lose their trailing blanks.
    struct Case {
        const char* text;
        const char* searched;
        const char* replacement;
        const char* first;
        const char* all;
    };
    const Case cases[] = {
        {"Depth_MAX", "max", "Min", "Depth_Min", "Depth_Min"},
        {"Max_MAX_max", "max", "Min", "Min_MAX_max", "Min_Min_Min"},
        {"a-b-c", "-", "_", "a_b-c", "a_b_c"},
        {"abc", "x", "y", "abc", "abc"},
        {"abc", "", "X", "Xabc", "Xabc"},  // a blank searched text is found at the start, once
        {"abc", "   ", "X  ", "Xabc", "Xabc"},
        {"a b c", "b ", "", "a  c", "a  c"},
        {"a-b", "-", " ", "ab", "ab"},         // a blank replacement deletes
        {"aaa", "a", "aa", "aaaa", "aaaaaa"},  // replacement holding the searched text: bounded
        {"ab", "B", "xbx", "axbx", "axbx"},    // ... also in another case
        {"xx", "x", "", "x", ""},
        {"", "a", "b", "", ""},
        // Each replacement is followed by a search from the start of the result, so occurrences
        // that a replacement makes with its neighbours are replaced too.
        {"a---b", "--", "-", "a--b", "a-b"},
        {"a____b", "__", "_", "a___b", "a_b"},
        {"abb", "ab", "a", "ab", "a"},
        {"xaab", "AB", "b", "xab", "xb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(REPLACE(c.text, c.searched, c.replacement), c.first) << c.text;
        EXPECT_EQ(REPLACEALL(c.text, c.searched, c.replacement), c.all) << c.text;
    }
    // A chain that never ends on its own ("ab" -> "bba" doubles the b's per a) stops.
    EXPECT_FALSE(REPLACEALL(std::string(40, 'a') + "b", "ab", "bba").empty());
}

// Names from data: control characters replaced, and with inFolder the separators and drive
// colons too; U+FEFF and trailing blanks dropped, everything else kept.
TEST(TextTests, DataNames) {
    struct Case {
        std::string text;
        char with;
        bool inFolder;
        std::string name;
    } cases[] = {
        {"a\x01"
         "b\x1b[31m",
         '_', false, "a_b_[31m"},
        {"a\x01"
         "b\x1b[31m",
         '?', false, "a?b?[31m"},
        {"sub/a:b\\c\x7f\t  ", '_', false, "sub/a:b\\c__"},
        {"sub/a:b\\c\x7f\t  ", '_', true, "sub_a_b_c__"},
        {"  Reach 1 \xe9  ", '_', true, "  Reach 1 \xe9"},
        {"", '_', true, ""},
        {"\xEF\xBB\xBF\"lower\"", '_', true, "\"lower\""},
        {"BG_Ck\xEF\xBB\xBF_133.9 \xEF\xBB\xBF\xEF\xBB\xBF", '?', false, "BG_Ck_133.9"},
        {"\xEF\xBB\xBF", '_', false, ""},
        {"\xEF\xBB_\xBF\xEF", '_', false, "\xEF\xBB_\xBF\xEF"},  // no whole mark
    };
    for (const Case& c : cases) EXPECT_EQ(dataName(c.text, c.with, c.inFolder), c.name) << c.text;
}

}  // namespace
}  // namespace gm::core
