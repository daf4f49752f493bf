// The exported names, loaded from the shared library the way another program would load them.
#include "gridmorph/gridmorph.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
