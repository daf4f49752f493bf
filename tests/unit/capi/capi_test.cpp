// The exported names, loaded from the shared library the way another program would load them.
#include "gridmorph/gridmorph.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace {

class ExportedNames : public ::testing::Test {
protected:
    static void SetUpTestSuite() { library_ = dlopen(GM_LIBRARY, RTLD_NOW | RTLD_LOCAL); }
    static void TearDownTestSuite() {
        if (library_ != nullptr) dlclose(library_);
        library_ = nullptr;
    }
    void SetUp() override { ASSERT_NE(library_, nullptr) << "dlopen " << GM_LIBRARY << ": " << dlerror(); }

    // The exported routine `name`, typed like its declaration in the public header.
    template <class Fn>
    Fn* symbol(const char* name) {
        void* address = dlsym(library_, name);
        EXPECT_NE(address, nullptr) << "missing export " << name;
        return reinterpret_cast<Fn*>(address);
    }

    // Calls a (text in, buffer out) routine and returns the result as a string.
    template <class Fn>
    std::string textResult(const char* name, const std::string& in) {
        auto* fn = symbol<Fn>(name);
        if (fn == nullptr) return "<missing>";
        char out[64];
        int64_t length = fn(in.data(), static_cast<int64_t>(in.size()), out, sizeof out);
        EXPECT_LE(length, static_cast<int64_t>(sizeof out));
        return std::string(out, static_cast<std::size_t>(length));
    }

    static void* library_;
};

void* ExportedNames::library_ = nullptr;

TEST_F(ExportedNames, TextTests) {
    auto* asame = symbol<decltype(ASAME)>("ASAME");
    auto* flag = symbol<decltype(FLAGEXISTS)>("FLAGEXISTS");
    ASSERT_TRUE(asame && flag);
    EXPECT_EQ(asame("\"Depth\"", 7, "  depth   ", 10), 1);
    EXPECT_EQ(asame("Depth", 5, "Dept", 4), 0);
    EXPECT_EQ(flag("Maximum Vertices == 10", 22, "maximum vertice", 15), 1);

    auto* rest = symbol<decltype(FLAGEXISTSRET)>("FLAGEXISTSRET");
    ASSERT_TRUE(rest);
    char out[32];
    int64_t length = -1;
    EXPECT_EQ(rest("cellsize 25.0   ", 16, "CELLSIZE", 8, out, sizeof out, &length), 1);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(length)), " 25.0");
}

TEST_F(ExportedNames, TextResultsGoIntoTheCallersBuffer) {
    using TextFn = decltype(UPPERCASE);
    EXPECT_EQ(textResult<TextFn>("UPPERCASE", "Depth_max  "), "DEPTH_MAX");
    EXPECT_EQ(textResult<TextFn>("CLEANATTRIBUTENAME", "Max depth (m)"), "Maxdepthm");

    // A buffer too small gets the start of the result, and the full length comes back.
    auto* upper = symbol<TextFn>("UPPERCASE");
    ASSERT_TRUE(upper);
    char small[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(upper("abcdef", 6, small, 3), 6);
    EXPECT_EQ(std::string(small, 4), "ABC#");
    char roomy[8];
    EXPECT_EQ(upper("ab", 2, roomy, sizeof roomy), 2);
    EXPECT_STREQ(roomy, "AB");  // NUL added when it fits
}

TEST_F(ExportedNames, TextsChangedInPlaceArePaddedWithBlanks) {
    auto* blank = symbol<decltype(BLANK)>("BLANK");
    auto* numberLine = symbol<decltype(NUMBERLINE)>("NUMBERLINE");
    ASSERT_TRUE(blank && numberLine);
    char tabs[] = "\t \t";
    EXPECT_EQ(blank(tabs, 3), 1);
    EXPECT_EQ(std::string(tabs, 3), "   ");
    char line[] = "  -1.5 2";
    EXPECT_EQ(numberLine(line, 8), 1);
    EXPECT_EQ(std::string(line, 8), "-1.5 2  ");
}

TEST_F(ExportedNames, Paths) {
    using PathFn = decltype(FILENAMEPATH);
    EXPECT_EQ(textResult<PathFn>("FILENAMEPATH", "C:\\data\\depth_max.asc"), "C:\\data\\depth_max");
    EXPECT_EQ(textResult<PathFn>("FILEFOLDERPATH", "C:/data\\dem.asc"), "C:/data\\");
    EXPECT_EQ(textResult<PathFn>("FILEEXT", "C:\\data\\DEM.ASC"), ".asc");
    EXPECT_EQ(textResult<PathFn>("FILE___EXT", "depth_MAX.asc"), "_max");

    auto* addFolder = symbol<decltype(ADDFOLDER)>("ADDFOLDER");
    ASSERT_TRUE(addFolder);
    char out[64];
    int64_t length = addFolder("C:\\data\\run", 11, "..\\dem.asc", 10, out, sizeof out);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(length)), "C:\\data\\dem.asc");
}

// ASAME and ASAMECS compare the first 1000 characters left after the quotes are deleted, tabs and
// leading blanks among them.
TEST_F(ExportedNames, NamesCompareWithinTheirFirstThousandCharacters) {
    auto* asame = symbol<decltype(ASAME)>("ASAME");
    auto* asamecs = symbol<decltype(ASAMECS)>("ASAMECS");
    ASSERT_TRUE(asame && asamecs);
    const std::string x999(999, 'x');
    struct Case {
        std::string a, b;
        int same;
    };
    const Case cases[] = {
        {x999 + "xy", x999 + "xz", 1},              // differ at character 1001
        {x999 + "y", x999 + "z", 0},                // at character 1000
        {"'" + x999 + "xy", x999 + "x\"z", 1},      // quotes are deleted before the count
        {"\t" + x999 + "y", "\t" + x999 + "z", 1},  // a tab counts, though deleted
        {" " + x999 + "y", " " + x999 + "z", 1},    // so does a leading blank
        {x999 + "y  ", x999 + "y", 1},              // trailing blanks never count
    };
    for (const Case& c : cases) {
        const auto aLen = static_cast<int64_t>(c.a.size());
        const auto bLen = static_cast<int64_t>(c.b.size());
        EXPECT_EQ(asame(c.a.data(), aLen, c.b.data(), bLen), c.same) << c.a.size() << " " << c.b.size();
        EXPECT_EQ(asamecs(c.a.data(), aLen, c.b.data(), bLen), c.same) << c.a.size() << " " << c.b.size();
    }
}

// CHECKLINE returns no lengths: a cap of the line's length + 1 never cuts and each result ends at a
// NUL; with a smaller cap a result ends at a NUL exactly when it fits, else it is the cut start.
TEST_F(ExportedNames, CheckLineResultsEndAtANulWhenTheyFit) {
    auto* checkLine = symbol<decltype(CHECKLINE)>("CHECKLINE");
    ASSERT_TRUE(checkLine);
    std::mt19937 random(20261217);
    const char alphabet[] = "ab =#";
    const char* const separators[] = {"==", "=", " ", ""};
    for (int k = 0; k < 400; ++k) {
        std::string line(random() % 24, ' ');
        for (char& c : line) c = alphabet[random() % (sizeof alphabet - 1)];
        const char* separator = separators[random() % 4];
        const auto column = static_cast<int32_t>(random() % (line.size() + 4)) - 1;
        const auto lineLen = static_cast<int64_t>(line.size());
        const auto separatorLen = static_cast<int64_t>(std::strlen(separator));
        SCOPED_TRACE("\"" + line + "\" \"" + separator + "\" " + std::to_string(column));
        std::vector<char> value(line.size() + 1, '#'), command(line.size() + 1, '#');
        const int32_t answer = checkLine(line.data(), lineLen, "*", 1, separator, separatorLen, column,
                                         value.data(), lineLen + 1, command.data(), lineLen + 1);
        ASSERT_NE(std::memchr(value.data(), 0, value.size()), nullptr);
        ASSERT_NE(std::memchr(command.data(), 0, command.size()), nullptr);
        const std::string fullValue(value.data()), fullCommand(command.data());
        for (int64_t cap = 1; cap <= lineLen; ++cap) {
            std::vector<char> v(static_cast<std::size_t>(cap), '#'), c(static_cast<std::size_t>(cap), '#');
            EXPECT_EQ(checkLine(line.data(), lineLen, "*", 1, separator, separatorLen, column, v.data(), cap,
                                c.data(), cap),
                      answer);
            for (const auto& [got, full] : {std::pair{&v, &fullValue}, std::pair{&c, &fullCommand}}) {
                const bool fits = static_cast<int64_t>(full->size()) < cap;
                const void* nul = std::memchr(got->data(), 0, got->size());
                EXPECT_EQ(nul != nullptr, fits) << cap << " " << *full;
                const std::size_t shown = std::min(full->size(), got->size());
                EXPECT_EQ(std::string(got->data(), shown), full->substr(0, shown)) << cap;
            }
        }
    }
}

// The window of SET_SUB_GRID_AREA on a grid of 4 rows and 3 columns of 2 units: not clipped to 1
// west or south; a NaN coordinate gives NaN extents and the empty window 1 to 0 in its direction.
TEST_F(ExportedNames, SubGridWindowOutsideTheGridAndForNaN) {
    auto* window = symbol<decltype(SET_SUB_GRID_AREA)>("SET_SUB_GRID_AREA");
    ASSERT_TRUE(window);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::vector<float> x, y;
        int32_t firstRow, firstCol, lastRow, lastCol;
        bool nanX, nanY;
    };
    const Case cases[] = {
        {{1.0f, 5.5f}, {0.5f, 7.9f}, 1, 1, 4, 3, false, false},
        {{-9.0f, -4.5f}, {1.0f, 1.5f}, 1, 0, 1, -1, false, false},  // west
        {{-1.0f, 3.0f}, {-2.0f, 1.0f}, 0, 1, 1, 2, false, false},   // less than a cell west; south
        {{100.0f}, {9.0f}, 5, 51, 4, 3, false, false},              // east and north
        {{-inf, inf}, {1.0f, 1.0f}, 1, 0, 1, 3, false, false},
        {{nan, 3.0f}, {1.0f, 5.0f}, 1, 1, 3, 0, true, false},
        {{1.0f, 3.0f, nan}, {1.0f, 5.0f, 2.0f}, 1, 1, 3, 0, true, false},
        {{1.0f, 3.0f}, {1.0f, nan}, 1, 1, 0, 2, false, true},
        {{nan}, {nan}, 1, 1, 0, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.x) + " " + testing::PrintToString(c.y));
        int32_t r0 = -7, c0 = -7, r1 = -7, c1 = -7;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        window(c.x.data(), c.y.data(), static_cast<int32_t>(c.x.size()), 2.0f, 4, 3, &r0, &c0, &r1, &c1, &x0,
               &y0, &x1, &y1);
        EXPECT_EQ(r0, c.firstRow);
        EXPECT_EQ(c0, c.firstCol);
        EXPECT_EQ(r1, c.lastRow);
        EXPECT_EQ(c1, c.lastCol);
        EXPECT_EQ(std::isnan(x0) && std::isnan(x1), c.nanX);
        EXPECT_EQ(std::isnan(y0) && std::isnan(y1), c.nanY);
    }
}

// The message block as a language without packing lays it out (every field at the header's offset,
// 70104 bytes) fits in the library's object: a whole copy out and back stays inside it.
TEST_F(ExportedNames, MessageBlockHoldsACopyInTheLayoutOfALanguageThatCannotPack) {
    struct Natural {
        double x, y;
        int32_t located, logUnit, msgMifUnit, msgMidUnit, chkMifUnit, chkMidUnit;
        char line[4][10000];
        char code[4];
        char reserved[4];
        double labelWidth, labelHeight;
        int32_t errors, warnings, checks, xyErrors, xyWarnings, xyChecks, number, severity;
        char detail[3][10000];
        int32_t csvUnit;
    };
    static_assert(sizeof(Natural) == 70104 && offsetof(Natural, csvUnit) == offsetof(GmDMessages, csvUnit));
    static_assert(offsetof(Natural, labelWidth) == offsetof(GmDMessages, labelWidth));
    static_assert(offsetof(Natural, detail) == offsetof(GmDMessages, detail));
    void* block = dlsym(library_, "DMESSAGES");
    ASSERT_NE(block, nullptr);
    Dl_info info{};
    void* entry = nullptr;
    ASSERT_NE(dladdr1(block, &info, &entry, RTLD_DL_SYMENT), 0);
    const auto* object = static_cast<const ElfW(Sym)*>(entry);
    ASSERT_NE(object, nullptr);
    EXPECT_GE(object->st_size, sizeof(Natural));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u);
    static Natural saved;
    auto* live = static_cast<Natural*>(block);
    std::memcpy(&saved, live, sizeof saved);
    live->errors = saved.errors + 7;
    std::memcpy(live, &saved, sizeof saved);
    EXPECT_EQ(live->errors, saved.errors);
}

}  // namespace

// The shared library exports the named C interface and the message block only: every defined
// dynamic symbol is an upper-case C name, never a C++ (mangled) or internal name.
TEST(SharedLibrary, ExportsOnlyTheNamedInterface) {
    if (!gmtest::haveTool("nm")) GTEST_SKIP() << "nm is not installed";
    gmtest::TempDir dir;
    auto r = gmtest::runProgram("/usr/bin/env", {"nm", "-D", "--defined-only", GM_LIBRARY}, dir.str(), 60.0);
    ASSERT_EQ(r.status, 0) << r.out;
    int names = 0;
    std::size_t start = 0;
    while (start < r.out.size()) {
        std::size_t end = r.out.find('\n', start);
        if (end == std::string::npos) end = r.out.size();
        std::string line = r.out.substr(start, end - start);
        start = end + 1;
        std::size_t blank = line.rfind(' ');
        if (blank == std::string::npos) continue;
        std::string name = line.substr(blank + 1);
        // Version nodes of the library itself may appear as absolute symbols.
        if (line.find(" A ") != std::string::npos) continue;
        ++names;
        EXPECT_TRUE(!name.empty() && name[0] >= 'A' && name[0] <= 'Z') << name;
    }
    EXPECT_GT(names, 50);
}
