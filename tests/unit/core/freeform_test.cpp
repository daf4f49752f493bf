// The free-form scanner: items, separators, null items, slashes, refusals, exact conversion
// and reading in chunks.
#include "core/freeform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/fixedfmt.h"

namespace {

using namespace gm::core;

constexpr float kUnset = -12345.0f;

// The input of a chunked reader: a text handed out at most `most` bytes per read.
FreeFormChunkReader::ReadFn textInput(const std::string& text, std::size_t most = std::string::npos) {
    return [&text, most, at = std::size_t{0}](char* dst, std::size_t max) mutable {
        const std::size_t n = std::min({max, text.size() - at, most});
        std::memcpy(dst, text.data() + at, n);
        at += n;
        return n;
    };
}

struct FloatsCase {
    const char* text;
    int n;
    ListStatus status;
    int item;                 // where the read stopped
    std::vector<float> want;  // kUnset: the target was left as it was
};

TEST(FreeForm, ListsOfFloats) {
    const float inf = std::numeric_limits<float>::infinity();
    const FloatsCase cases[] = {
        {"1 2 3", 3, ListStatus::ok, 0, {1, 2, 3}},
        {"  12.345 -9999 0.5\n", 3, ListStatus::ok, 0, {12.345f, -9999, 0.5f}},
        {"1,2, 3 ,4", 4, ListStatus::ok, 0, {1, 2, 3, 4}},
        {"1\t2\r\n\n 3", 3, ListStatus::ok, 0, {1, 2, 3}},  // tabs and line ends are blanks
        {"1 2 3 4 5", 2, ListStatus::ok, 0, {1, 2}},        // items after the last target ignored
        {"1,,3", 3, ListStatus::ok, 0, {1, kUnset, 3}},     // empty item: left as it was
        {"1, ,3", 3, ListStatus::ok, 0, {1, kUnset, 3}},
        {",5", 2, ListStatus::ok, 0, {kUnset, 5}},       // a leading comma: first item empty
        {"1,2,", 3, ListStatus::ok, 0, {1, 2, kUnset}},  // a comma before the end: empty item
        {"1,2,", 4, ListStatus::missing, 4, {1, 2, kUnset, kUnset}},
        {"1 2", 3, ListStatus::missing, 3, {1, 2, kUnset}},
        {"", 1, ListStatus::missing, 1, {kUnset}},
        {"   ", 1, ListStatus::missing, 1, {kUnset}},
        {"1 / 3", 3, ListStatus::ok, 0, {1, kUnset, kUnset}},  // a slash ends the list
        {"1/", 2, ListStatus::ok, 0, {1, kUnset}},
        {"1.5D3 2d-1 -3E+2 4e0", 4, ListStatus::ok, 0, {1500, 0.2f, -300, 4}},
        {".5 5. -.25 +7", 4, ListStatus::ok, 0, {0.5f, 5, -0.25f, 7}},
        {"NaN inf -Infinity", 3, ListStatus::ok, 0, {kUnset, inf, -inf}},  // NaN checked below
        {"1e39 -1e39 1e-50", 3, ListStatus::ok, 0, {inf, -inf, 0}},
        {"1 x 3", 3, ListStatus::bad, 2, {1, kUnset, kUnset}},
        {"1.5+3", 1, ListStatus::bad, 1, {kUnset}},  // exponent without its letter
        {"3*1.0", 1, ListStatus::bad, 1, {kUnset}},  // repeat counts are not read
        {"0x10", 1, ListStatus::bad, 1, {kUnset}},   // no hexadecimal
        {"1e", 1, ListStatus::bad, 1, {kUnset}},
        {"1q5", 1, ListStatus::bad, 1, {kUnset}},
        {"--1", 1, ListStatus::bad, 1, {kUnset}},
        {"-", 1, ListStatus::bad, 1, {kUnset}},
        {".", 1, ListStatus::bad, 1, {kUnset}},
        {"1..2", 1, ListStatus::bad, 1, {kUnset}},
        {"'5'", 1, ListStatus::bad, 1, {kUnset}},  // no numbers in quotes
        {"1;2", 1, ListStatus::bad, 1, {kUnset}},  // a semicolon separates nothing
        {"nan(1)", 1, ListStatus::bad, 1, {kUnset}},
        {"12apples", 1, ListStatus::bad, 1, {kUnset}},
    };
    for (const FloatsCase& c : cases) {
        std::vector<float> got(static_cast<std::size_t>(c.n), kUnset);
        const auto r = readFloats(c.text, got.data(), c.n);
        EXPECT_EQ(r.status, c.status) << '"' << c.text << '"';
        EXPECT_EQ(r.item, c.item) << '"' << c.text << '"';
        for (int i = 0; i < c.n; ++i) {
            if (std::strncmp(c.text, "NaN", 3) == 0 && i == 0) {
                EXPECT_TRUE(std::isnan(got[0]));
                continue;
            }
            EXPECT_EQ(got[static_cast<std::size_t>(i)], c.want[static_cast<std::size_t>(i)])
                << '"' << c.text << "\" item " << i + 1;
        }
    }
}

// readEach: every target from an item of its own; a null item, a slash or the end before the last
// target is no value (readList leaves such a target as it was).
TEST(FreeForm, ReadEachWantsAValueForEveryTarget) {
    const std::pair<const char*, bool> cases[] = {
        {"16, 24", true},   {"16 24 9", true}, {",5", false}, {"16,", false},  {"16,,24", false},
        {"16 / 24", false}, {"16", false},     {"", false},   {"16 x", false},
    };
    for (const auto& [text, read] : cases) {
        SCOPED_TRACE(text);
        int n = -1;
        float m = -1.0f;
        EXPECT_EQ(readEach(text, n, m), read);
        if (read) {
            EXPECT_EQ(n, 16);
            EXPECT_EQ(m, 24.0f);
        }
    }
    FreeFormScanner s("1.5,2 3 tail");
    double a = 0.0;
    int b = 0;
    ASSERT_TRUE(readEachFrom(s, a, b));
    EXPECT_EQ(a, 1.5);
    EXPECT_EQ(b, 2);
    double next = 0.0;
    EXPECT_EQ(s.scanDouble(next), Scan::value);  // left after the last item read
    EXPECT_EQ(next, 3.0);
}

TEST(FreeForm, Integers) {
    struct IntCase {
        const char* text;
        bool ok;
        int value;
    };
    const IntCase cases[] = {
        {"12", true, 12},
        {"12 apples", true, 12},
        {" +7,", true, 7},
        {"-2147483648", true, std::numeric_limits<int>::min()},
        {"2147483647", true, std::numeric_limits<int>::max()},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"12.5", false, 0},
        {"12.", false, 0},
        {"1e3", false, 0},
        {"x", false, 0},
        {"", false, 0},
        {"5,000", true, 5},
        {"10 grids", true, 10},
    };
    for (const IntCase& c : cases) {
        int v = -1;
        FreeFormScanner s(c.text);
        EXPECT_EQ(s.nextInt(v), c.ok) << '"' << c.text << '"';
        if (c.ok)
            EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        else
            EXPECT_EQ(v, -1) << "a failed read leaves the target: \"" << c.text << '"';
    }
    std::int64_t big = 0;
    EXPECT_TRUE(FreeFormScanner("-9223372036854775808").nextInt64(big));
    EXPECT_EQ(big, std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(FreeFormScanner("9223372036854775808").nextInt64(big));
}

TEST(FreeForm, TextItemsAndMixedLists) {
    std::string name = "old", label = "old";
    float value = kUnset;
    int count = -1;
    EXPECT_TRUE(readList("\"Main St, North\" 2.5 'it''s' 4", name, value, label, count));
    EXPECT_EQ(name, "Main St, North");
    EXPECT_EQ(value, 2.5f);
    EXPECT_EQ(label, "it's");
    EXPECT_EQ(count, 4);

    // Unquoted text ends at a blank, comma or slash; a capacity keeps the first characters.
    EXPECT_TRUE(readList("abc/def,ghi", TextTarget{name, 2}, label));
    EXPECT_EQ(name, "ab");
    EXPECT_EQ(label, "it's") << "the slash ended the list";
    EXPECT_TRUE(readList("'a/b c' x", name));
    EXPECT_EQ(name, "a/b c");

    // Empty quoted text is a value; an empty item leaves the text.
    EXPECT_TRUE(readList("'',", name, label));
    EXPECT_EQ(name, "");
    EXPECT_EQ(label, "it's");

    const auto bad1 = readList("\"abc\"def", name);
    EXPECT_EQ(bad1.status, ListStatus::bad);
    const auto bad2 = readList("\"unterminated", name);
    EXPECT_EQ(bad2.status, ListStatus::bad);
    const auto bad3 = readList("x 1.5", value, name);
    EXPECT_EQ(bad3.status, ListStatus::bad);
    EXPECT_EQ(bad3.item, 1);
}

TEST(FreeForm, RowsWithSkipLine) {
    // Rows of 3: the rest of a row's last line is skipped; a row may run over several lines;
    // empty lines are passed over.
    FreeFormScanner s("1 2 3 extra\n4 5\n\n6 7\n8 9 10\n");
    std::vector<float> rows;
    for (int r = 0; r < 3; ++r) {
        float v[3];
        std::size_t done = 0;
        ASSERT_EQ(s.scanFloats(v, 3, done), Scan::value) << "row " << r;
        rows.insert(rows.end(), v, v + 3);
        s.skipLine();
    }
    EXPECT_EQ(rows, (std::vector<float>{1, 2, 3, 4, 5, 6, 8, 9, 10}));
    EXPECT_TRUE(s.atEnd());
    float v = 0;
    EXPECT_EQ(s.scanFloat(v), Scan::end);
}

TEST(FreeForm, BatchReadStopsAtTheFailingItem) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "   1.250";
    text += " bad";
    for (int i = 0; i < 40; ++i) text += "   2.500";
    FreeFormScanner s(text);
    std::vector<float> v(100, kUnset);
    std::size_t done = 0;
    EXPECT_EQ(s.scanFloats(v.data(), v.size(), done), Scan::bad);
    EXPECT_EQ(done, 40u);
    EXPECT_EQ(v[39], 1.25f);
    EXPECT_EQ(v[40], kUnset);
    std::string word;
    EXPECT_EQ(s.scanText(word), Scan::value) << "the bad item was not consumed";
    EXPECT_EQ(word, "bad");
}

// Decimal texts converted straight to float and double, compared with the C library's
// correctly rounded conversion. Long buffers take the vector path, short ones the scalar paths.
template <class T>
void checkAgainstFromChars(const std::vector<std::string>& tokens) {
    std::string joined;
    for (const std::string& t : tokens) joined += "  " + t;
    joined += std::string(40, ' ');
    FreeFormScanner all(joined);
    for (const std::string& t : tokens) {
        std::string c = t;
        for (char& ch : c)
            if (ch == 'd' || ch == 'D') ch = 'e';
        // The C library's conversion (correctly rounded, overflow to Inf, underflow to zero).
        T want{};
        if constexpr (std::is_same_v<T, float>) {
            want = std::strtof(c.c_str(), nullptr);
        } else {
            want = std::strtod(c.c_str(), nullptr);
        }
        T one{}, many{};
        FreeFormScanner alone(t);
        Scan got1, got2;
        if constexpr (std::is_same_v<T, float>) {
            got1 = alone.scanFloat(one);
            got2 = all.scanFloat(many);
        } else {
            got1 = alone.scanDouble(one);
            got2 = all.scanDouble(many);
        }
        ASSERT_EQ(got1, Scan::value) << t;
        ASSERT_EQ(got2, Scan::value) << t;
        using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
        ASSERT_EQ(std::bit_cast<Bits>(one), std::bit_cast<Bits>(want)) << t;
        ASSERT_EQ(std::bit_cast<Bits>(many), std::bit_cast<Bits>(want)) << t;
    }
}

std::vector<std::string> randomTokens(unsigned seed, int count) {
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> kind(0, 6);
    std::uniform_int_distribution<int> digits(1, 24);
    std::uniform_int_distribution<int> expo(-60, 60);
    std::uniform_int_distribution<int> dig(0, 9);
    std::vector<std::string> out;
    auto digitString = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>('0' + dig(rng));
        return s;
    };
    for (int i = 0; i < count; ++i) {
        std::string t;
        if (rng() % 3 == 0)
            t += '-';
        else if (rng() % 10 == 0)
            t += '+';
        switch (kind(rng)) {
            case 0:  // grid values: up to 7 digits in all
                t += digitString(1 + static_cast<int>(rng() % 4)) + "." +
                     digitString(static_cast<int>(rng() % 4));
                break;
            case 1:  // leading zeros and fractions only
                t += "0.";
                t += digitString(digits(rng));
                break;
            case 2:
                t += '.';
                t += digitString(1 + static_cast<int>(rng() % 8));
                break;
            case 3:  // many digits
                t += digitString(digits(rng)) + "." + digitString(digits(rng));
                break;
            case 4:  // exponents with every letter
                t += digitString(1 + static_cast<int>(rng() % 9)) + "." +
                     digitString(static_cast<int>(rng() % 9)) + "eEdD"[rng() % 4] + std::to_string(expo(rng));
                break;
            case 5:  // integers
                t += digitString(1 + static_cast<int>(rng() % 12));
                break;
            default: {  // shortest and long forms of random floats
                const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()) & 0x7F7FFFFFu);
                char buf[64];
                const auto r = std::to_chars(buf, buf + sizeof buf, f);
                t += std::string(buf, r.ptr);
                if (t.find('e') == std::string::npos && t.find('.') == std::string::npos) t += ".0";
                break;
            }
        }
        out.push_back(t);
    }
    return out;
}

TEST(FreeForm, FloatsAreCorrectlyRounded) { checkAgainstFromChars<float>(randomTokens(1, 60000)); }
TEST(FreeForm, DoublesAreCorrectlyRounded) { checkAgainstFromChars<double>(randomTokens(2, 60000)); }

// Doubles of 9 to 16 digits with the point at every place (coordinates such as 6000000.25):
// those of up to 15 digits take the plain path, the rest the general one; all must be the C
// library's values, alone and in a list.
TEST(FreeForm, LongPlainDecimalsAreCorrectlyRounded) {
    std::mt19937_64 rng(5);
    std::vector<std::string> tokens;
    for (int n = 9; n <= 16; ++n) {
        for (int point = -1; point <= n; ++point) {
            for (int k = 0; k < 40; ++k) {
                std::string t = k % 3 == 0 ? "-" : "";
                for (int i = 0; i < n; ++i) {
                    if (i == point) t += '.';
                    t += static_cast<char>('0' + (i == 0 && k % 5 == 0 ? 0 : rng() % 10));
                }
                if (point == n) t += '.';
                tokens.push_back(t);
            }
        }
    }
    tokens.push_back("999999999999999");
    tokens.push_back("-0.00000000000001");
    tokens.push_back("6000000.25");
    checkAgainstFromChars<double>(tokens);
}

// Long texts that mix every kind of number and separator, so that items fall at every offset of
// the scanner's 16- and 64-byte windows and its paths take turns; each value must be the C
// library's, read as a row (scanFloats) and one by one.
TEST(FreeForm, MixedTextsReadTheSameOnEveryPath) {
    const std::vector<std::string> tokens = randomTokens(9, 4000);
    const char* separators[] = {" ", "  ", "    ", "\n", "\r\n", "\t", ",", " , ", "\n\n  "};
    std::mt19937 rng(11);
    std::string text = "  ";
    std::vector<float> want;
    for (const std::string& t : tokens) {
        text += t;
        text += separators[rng() % std::size(separators)];
        std::string c = t;
        for (char& ch : c)
            if (ch == 'd' || ch == 'D') ch = 'e';
        want.push_back(std::strtof(c.c_str(), nullptr));
    }
    std::vector<float> rows(want.size(), kUnset);
    FreeFormScanner s(text);
    std::size_t done = 0;
    for (std::size_t at = 0; at < rows.size(); at += done) {
        const std::size_t row = std::min<std::size_t>(1 + rng() % 300, rows.size() - at);
        ASSERT_EQ(s.scanFloats(rows.data() + at, row, done), Scan::value) << "at item " << at;
        ASSERT_EQ(done, row);
    }
    EXPECT_TRUE(s.atEnd());
    FreeFormScanner one(text);
    for (std::size_t k = 0; k < want.size(); ++k) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(rows[k]), std::bit_cast<std::uint32_t>(want[k])) << tokens[k];
        float v = kUnset;
        ASSERT_EQ(one.scanFloat(v), Scan::value) << tokens[k];
        ASSERT_EQ(std::bit_cast<std::uint32_t>(v), std::bit_cast<std::uint32_t>(want[k])) << tokens[k];
    }
}

TEST(FreeForm, FormatterOutputReadsBackExactly) {
    // Values written with 9 significant digits (floats) read back to the same float.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-5000.0f, 5000.0f);
    for (int i = 0; i < 20000; ++i) {
        const float f = u(rng);
        const std::string text = gm::core::formatFixed(f, 0, 5 - (i % 3));
        float back = 0;
        ASSERT_TRUE(FreeFormScanner(text).nextFloat(back)) << text;
        float want = 0;
        std::from_chars(text.data(), text.data() + text.size(), want);
        ASSERT_EQ(back, want) << text;
    }
}

// Reading through the chunked reader gives the same items as reading the whole text, for
// every way the chunk boundaries cut items, quotes and comma pairs.
TEST(FreeForm, ChunkBoundariesDoNotChangeWhatIsRead) {
    std::string text;
    const char* pieces[] = {"  12.345", " -9999", " 0.5",     ",",    " 1.5e3",     ",,",         "7",
                            "\n",       "   \n",  " 3.25D-2", "  +4", " 1234567.5", ", 0.000001", " 8\n"};
    for (int k = 0; k < 40; ++k)
        for (const char* p : pieces) text += p;
    // The reference: the whole text at once.
    std::vector<float> want;
    std::vector<int> nulls;
    {
        FreeFormScanner s(text);
        for (;;) {
            float v = kUnset;
            const Scan r = s.scanFloat(v);
            if (r == Scan::end) break;
            ASSERT_TRUE(r == Scan::value || r == Scan::null);
            want.push_back(v);
        }
    }
    ASSERT_GT(want.size(), 400u);
    for (std::size_t chunk : {64u, 65u, 67u, 71u, 80u, 97u, 128u, 1000u}) {
        FreeFormChunkReader in(textInput(text, 13), chunk);  // short reads too
        std::vector<float> got;
        for (;;) {
            float v = kUnset;
            const Scan r = in.scanFloat(v);
            if (r == Scan::end) break;
            ASSERT_TRUE(r == Scan::value || r == Scan::null) << "chunk " << chunk;
            got.push_back(v);
        }
        EXPECT_EQ(got, want) << "chunk " << chunk;
        EXPECT_TRUE(in.atEnd());
    }
}

// Items passed over by skipLine: blanks, line ends and commas separate them, anything else (a
// slash, a word, a quoted text's pieces) counts; an item cut by a chunk's end counts once.
TEST(FreeForm, SkippedItemsAreCounted) {
    struct Case {
        const char* text;
        std::int64_t items;
    };
    const Case cases[] = {
        {"", 0},
        {"   \t\r\n\n  \n", 0},
        {",, ,\n", 0},
        {"1 2 3\n", 3},
        {"1,2 ,3\r\n4\n", 4},
        {"x / 7e3\nrest is not read", 7},
        {"no line end at all", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::int64_t whole = 0;
        FreeFormScanner s(c.text);
        while (s.skipLine(whole)) {
        }
        EXPECT_EQ(whole, c.items);
        for (std::size_t chunk : {64u, 65u, 1000u}) {
            // Long items cut by the chunks' ends: the same text with every item 40 times longer.
            std::string longer;
            for (const char* p = c.text; *p; ++p) {
                const bool separator = *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == ',';
                longer += separator ? std::string(1, *p) : std::string(40, *p);
            }
            std::int64_t items = 0;
            FreeFormChunkReader in(textInput(longer, 13), chunk);
            in.skipRest(items);
            EXPECT_EQ(items, c.items) << "chunk " << chunk;
            EXPECT_TRUE(in.atEnd());
        }
    }
    // After values, only the rest of the line counts.
    FreeFormScanner s("1 2 3 4 5\n6\n");
    float v[3];
    std::size_t done = 0;
    ASSERT_EQ(s.scanFloats(v, 3, done), Scan::value);
    std::int64_t items = 0;
    EXPECT_TRUE(s.skipLine(items));
    EXPECT_EQ(items, 2);
    EXPECT_EQ(s.scanFloats(v, 1, done), Scan::value);
    EXPECT_EQ(v[0], 6.0f);
}

TEST(FreeForm, ChunkedLinesEndingInLfCrLfCrCrLfOrACrAloneReadAlike) {
    // Rows of three values and words after them, one a line, with each kind of line end (an
    // empty line among them: with CRs alone, two CRs), read row by row with the rest of each line
    // passed over. The lines are 64 bytes long, line end included, so that over the chunk sizes 64
    // to 127 a line end meets the end of a chunk at every offset: CRs and a LF cut there are one
    // line end, a CR alone there one too. And the same with byte-order marks at the lines' starts
    // (one, two on every fifth line, one on the empty line), which are passed over, also where a
    // chunk's end cuts them; the input's start begins a line.
    const int rows = 40;
    const std::string mark = "\xEF\xBB\xBF";
    for (const bool marks : {false, true}) {
        for (const std::string end : {"\n", "\r\n", "\r\r\n", "\r\r\r\n", "\r"}) {
            std::string text;
            std::vector<std::int64_t> starts;  // of the lines after the first
            for (int r = 0; r < rows; ++r) {
                std::string line = std::to_string(r) + ".5 " + std::to_string(r * 2) + " -" +
                                   std::to_string(r) + " w" + std::string(std::size_t(r % 3), 'x');
                if (marks) line = (r % 5 == 0 ? mark + mark : mark) + line;
                line.resize(64 - end.size(), ' ');
                text += line + end;
                starts.push_back(std::int64_t(text.size()));
                if (r == 7) {
                    text += (marks ? mark : "") + end;  // an empty line
                    starts.push_back(std::int64_t(text.size()));
                }
            }
            for (std::size_t chunk = 64; chunk < 128; ++chunk) {
                SCOPED_TRACE(testing::PrintToString(end) + ", chunk " + std::to_string(chunk) +
                             (marks ? ", marks" : ""));
                FreeFormChunkReader in(textInput(text, 13), chunk);
                std::int64_t items = 0;
                for (int r = 0; r < rows; ++r) {
                    float row[3];
                    std::size_t done = 0;
                    ASSERT_EQ(in.readFloats(row, 3, done), Scan::value) << "row " << r;
                    EXPECT_EQ(row[0], float(r) + 0.5f);
                    EXPECT_EQ(row[1], float(2 * r));
                    EXPECT_EQ(row[2], -float(r));
                    EXPECT_TRUE(in.skipLine(items));
                    if (r == 7) {
                        EXPECT_TRUE(in.skipLine(items));  // the empty line is a line of its own
                    }
                }
                EXPECT_EQ(items, rows);
                EXPECT_FALSE(in.skipLine(items));
                EXPECT_TRUE(in.atEnd());
                // Line by line: as many lines as were written, each line's start where it stands
                // in the input.
                FreeFormChunkReader lines(textInput(text, 13), chunk);
                EXPECT_EQ(lines.consumed(), 0);
                int count = 0;
                while (lines.skipLine()) EXPECT_EQ(lines.consumed(), starts[std::size_t(count++)]);
                EXPECT_EQ(count, rows + 1);
            }
        }
    }
    // A mark anywhere but at a line's start, or cut by the input's end, is an item's bytes.
    for (const std::string& text : {"1 " + mark + "2\n", "1\n2" + mark + "\n", "1\n" + mark.substr(0, 2)}) {
        SCOPED_TRACE(testing::PrintToString(text));
        FreeFormChunkReader in(textInput(text), 64);
        float row[2];
        std::size_t done = 0;
        EXPECT_EQ(in.readFloats(row, 2, done), Scan::bad);
        EXPECT_EQ(done, 1u);
    }
}

TEST(FreeForm, ChunkedRowsAndTexts) {
    // A grid body of 50 rows of 30 values, read row by row with the rest of each line skipped.
    std::string text;
    for (int r = 0; r < 50; ++r) {
        for (int c = 0; c < 30; ++c) gm::core::appendFixed(text, r * 100 + c + 0.125, 10, 3);
        text += " trailing words\n";
    }
    FreeFormChunkReader in(textInput(text), 100);
    for (int r = 0; r < 50; ++r) {
        float row[30];
        std::size_t done = 0;
        ASSERT_EQ(in.readFloats(row, 30, done), Scan::value) << "row " << r;
        for (int c = 0; c < 30; ++c) ASSERT_EQ(row[c], r * 100 + c + 0.125f);
        EXPECT_TRUE(in.skipLine());
    }
    EXPECT_TRUE(in.atEnd());
    float v = 0;
    std::size_t done = 7;
    EXPECT_EQ(in.readFloats(&v, 1, done), Scan::end);
    EXPECT_EQ(done, 0u);

    // A quoted text longer than the chunk, with doubled quotes on the boundaries.
    std::string quoted = "'";
    for (int i = 0; i < 300; ++i) quoted += (i % 7 == 0) ? "''" : "x";
    quoted += "' tail";
    FreeFormChunkReader q(textInput(quoted), 64);
    std::string s;
    ASSERT_EQ(q.scanText(s), Scan::value);
    EXPECT_EQ(s.size(), 300u);
    EXPECT_EQ(std::count(s.begin(), s.end(), '\''), 43);
    ASSERT_EQ(q.scanText(s), Scan::value);
    EXPECT_EQ(s, "tail");
    EXPECT_EQ(q.scanText(s), Scan::end);
}

TEST(FreeForm, NeedMoreWhenAnItemTouchesTheBufferEnd) {
    const std::string part1 = "1.5 2.2";
    FreeFormScanner s(part1.data(), part1.data() + part1.size(), false);
    float v = 0;
    EXPECT_EQ(s.scanFloat(v), Scan::value);
    EXPECT_EQ(v, 1.5f);
    EXPECT_EQ(s.scanFloat(v), Scan::needMore);
    EXPECT_EQ(std::string(s.position(), s.bufferEnd()), "2.2") << "the item is kept for the next buffer";
    const std::string joined = "2.25,";
    s.refill(joined.data(), joined.data() + joined.size(), false);
    EXPECT_EQ(s.scanFloat(v), Scan::value);
    EXPECT_EQ(v, 2.25f);
    EXPECT_EQ(s.scanFloat(v), Scan::needMore);  // the comma is taken; what follows decides
    const std::string rest = ",3";
    s.refill(rest.data(), rest.data() + rest.size(), true);
    EXPECT_EQ(s.scanFloat(v), Scan::null) << "the comma before the buffer end pairs with this one";
    EXPECT_EQ(s.scanFloat(v), Scan::value);
    EXPECT_EQ(v, 3.0f);
    EXPECT_EQ(s.scanFloat(v), Scan::end);
}

TEST(FreeForm, ReadDoublesKeepsDoublePrecision) {
    double v[2] = {0, 0};
    ASSERT_TRUE(readDoubles("312345.5 0.1", v, 2));
    EXPECT_EQ(v[0], 312345.5);
    EXPECT_EQ(v[1], 0.1);
    float f = 0;
    ASSERT_TRUE(readList("0.1", f));
    EXPECT_EQ(f, 0.1f);
}

}  // namespace
