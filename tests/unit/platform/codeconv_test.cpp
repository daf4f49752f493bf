// Text in the code pages of the C library's converters turned into UTF-8: every name whole to its
// last letter, also in the sets whose converters hold a letter back in case an accent follows.
#include "platform/codeconv.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace gm::platform {
namespace {

// The names `iconv -l` lists ("CP1258//, WINDOWS-1258//" and the like).
std::set<std::string> listedCodePages() {
    std::set<std::string> names;
    gmtest::TempDir dir;
    const gmtest::RunResult r =
        gmtest::runProgram(gmtest::toolPath("iconv"), {"-l"}, dir.path().string(), 60);
    if (r.status != 0) return names;
    std::string name;
    for (const char c : r.out + "\n") {
        if (c == ',' || c == ' ' || c == '\n' || c == '\t') {
            while (!name.empty() && name.back() == '/') name.pop_back();
            if (!name.empty()) names.insert(name);
            name.clear();
        } else {
            name.push_back(c);
        }
    }
    return names;
}

// `text` from `from` to `to` by the C library's converter in one call, emptied at the end; false
// when a set cannot hold it.
bool recoded(const std::string& text, const std::string& from, const std::string& to, std::string& out) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::vector<char> buffer(text.size() * 8 + 64);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* at = buffer.data();
    std::size_t left = buffer.size();
    const bool ok = iconv(cd, &in, &inLeft, &at, &left) != static_cast<std::size_t>(-1) &&
                    iconv(cd, nullptr, nullptr, &at, &left) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    out.assign(buffer.data(), static_cast<std::size_t>(at - buffer.data()));
    return ok && !out.empty();
}

// The characters of UTF-8 text.
std::size_t characters(const std::string& utf8) {
    std::size_t n = 0;
    for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

TEST(CodeConv, EveryCodePageGivesNamesWholeToTheirLastLetter) {
    if (!gmtest::haveTool("iconv")) GTEST_SKIP() << "iconv is not installed";
    // Names that end in a letter a set may combine with an accent after it.
    const std::vector<std::string> names = {
        "Ba",
        "S\xc3\xb4ng \xc4\x90\xc3\xa0",               // Sông Đà
        "\xd7\x90\xd7\x96\xd7\x95\xd7\xa8 \xd7\x90",  // אזור א
        "\xd0\xa0\xd0\xb5\xd0\xba\xd0\xb0",           // Река
        "\xce\xa3\xce\xb1",                           // Σα
        "\xe0\xb8\x9a\xe0\xb8\x99",                   // บน
        "\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a",           // عربي
        "\xe4\xb8\xad\xe6\x96\x87",                   // 中文
        "\xe3\x81\xb2\xe3\x82\x89",                   // ひら
        "\xed\x95\x9c\xea\xb8\x80",                   // 한글
    };
    const std::set<std::string> pages = listedCodePages();
    ASSERT_FALSE(pages.empty());
    int tried = 0;
    std::set<std::string> held;  // the sets whose names did not come back whole
    for (const std::string& page : pages) {
        for (const std::string& name : names) {
            std::string bytes, reference;
            if (!recoded(name, "UTF-8", page, bytes)) continue;
            std::string back;
            int err = 0;
            ASSERT_TRUE(appendConvertedToUtf8(bytes, page, back, err)) << page;
            ++tried;
            // A few sets give some letters back in other forms (the Arabic presentation forms of
            // IBM 1008): as many letters as the name has.
            const bool sameForms = recoded(bytes, page, "UTF-8", reference) && reference == name;
            if (sameForms ? back != name : characters(back) != characters(name)) {
                held.insert(page);
                ADD_FAILURE() << name << " in " << page << " came back as " << back;
            }
        }
    }
    EXPECT_GT(tried, 1000);
    EXPECT_TRUE(held.empty()) << held.size() << " sets, such as " << (held.empty() ? "" : *held.begin());
}

TEST(CodeConv, CharacterEnds) {
    struct Case {
        std::string text;
        std::string codePage;
        std::vector<std::size_t> ends;
    } cases[] = {
        {"a\xd6\xd0\xce\xc4", "CP936", {1, 3, 5}},  // a中文
        {"\xd6", "CP936", {1}},                     // a character cut short counts as one
        {"Da\xec", "CP1258", {1, 2, 3}},            // a combining accent is a character of its own
        {"\xd0\xe5", "CP1251", {1, 2}},
        {"", "CP1251", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::size_t> ends;
        int err = 0;
        ASSERT_TRUE(characterEnds(c.text, c.codePage, ends, err)) << c.codePage;
        EXPECT_EQ(ends, c.ends) << c.text << " in " << c.codePage;
    }
    std::vector<std::size_t> ends{1};
    int err = 0;
    EXPECT_FALSE(characterEnds("a", "NO-SUCH-PAGE", ends, err));
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(err, EINVAL);
}

}  // namespace
}  // namespace gm::platform
