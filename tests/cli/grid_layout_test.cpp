// Where the values of a grid file stand: a .hdr that says how the bytes of its .flt lie (bytes to
// pass over first, values the program does not read) and an ASCII grid whose row holds a value
// too many, on copies of the example grids.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

namespace {

namespace fs = std::filesystem;
using gmtest::contains;
using gmtest::dataPath;
using gmtest::readFile;
using gmtest::runGridmorph;
using gmtest::TempDir;
using gmtest::warningLines;
using gmtest::writeFile;

// Copies example files into a folder of the test's own.
void copyExamples(const fs::path& to, const std::vector<std::string>& names) {
    fs::create_directories(to);
    for (const std::string& name : names) fs::copy_file(dataPath("../../examples/data/" + name), to / name);
}

// The bytes of each 4-byte value turned round.
std::string swapped(const std::string& bytes) {
    std::string out = bytes;
    for (std::size_t k = 0; k + 4 <= out.size(); k += 4)
        for (int i = 0; i < 4; ++i) out[k + std::size_t(i)] = bytes[k + 3 - std::size_t(i)];
    return out;
}

// depth.flt with 4 bytes before its values and "SKIPBYTES 4" in depth.hdr, least or most
// significant byte first, gives the outputs of the grid as shipped, with no warning; so does the
// conversion, whose .hdr is written as always (no SKIPBYTES). GDAL reads the grids alike.
TEST(GridLayout, SkipBytesGiveTheValuesAsShipped) {
    TempDir dir;
    const fs::path ship = dir.path() / "ship", lsb = dir.path() / "lsb", msb = dir.path() / "msb";
    for (const fs::path& p : {ship, lsb, msb}) copyExamples(p, {"depth.flt", "depth.hdr"});
    const std::string values = readFile((ship / "depth.flt").string());
    const std::string header = readFile((ship / "depth.hdr").string());
    ASSERT_TRUE(contains(header, "byteorder LSBFIRST\n"));
    writeFile((lsb / "depth.hdr").string(), header + "SKIPBYTES 4\n");
    writeFile((lsb / "depth.flt").string(), "GMv1" + values);
    std::string msbHeader = header;
    msbHeader.replace(msbHeader.find("LSBFIRST"), 8, "MSBFIRST");
    writeFile((msb / "depth.hdr").string(), "SKIPBYTES 4\n" + msbHeader);
    writeFile((msb / "depth.flt").string(), std::string("\0\0\0\1", 4) + swapped(values));

    for (const fs::path& p : {ship, lsb, msb}) {
        SCOPED_TRACE(p.filename().string());
        const auto r = runGridmorph({"-b", "-resize4", "-rm_max", "depth.flt"}, p.string());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(warningLines(r.out), "") << r.out;
        if (p == ship) continue;
        EXPECT_EQ(readFile((p / "depth_resize4.flt").string()),
                  readFile((ship / "depth_resize4.flt").string()));
        EXPECT_EQ(readFile((p / "depth_resize4.hdr").string()),
                  readFile((ship / "depth_resize4.hdr").string()));
    }
    for (const fs::path& p : {ship, lsb}) {
        const auto r = runGridmorph({"-b", "-conv", "depth.flt"}, p.string());
        ASSERT_EQ(r.status, 0) << r.out;
    }
    EXPECT_EQ(readFile((lsb / "depth.asc").string()), readFile((ship / "depth.asc").string()));

    if (!gmtest::haveTool("gdal_translate"))
        GTEST_SKIP() << "gdal_translate not installed: GDAL cross-check skipped";
    const std::vector<float> shipped = gmtest::readFloats((ship / "depth.flt").string());
    EXPECT_EQ(gmtest::gdalFloat32Values((lsb / "depth.flt").string(), dir.str()), shipped);
    EXPECT_EQ(gmtest::gdalFloat32Values((msb / "depth.flt").string(), dir.str()), shipped);
}

// A .hdr of 16-bit integers (or of three bands) ends the run with an ERROR naming the .hdr, the
// line and what the program reads, status 1, before any output is written: also when it is the
// second grid of the run.
TEST(GridLayout, HdrOfOtherValuesEndsBeforeAnyOutput) {
    TempDir dir;
    copyExamples(dir.path(), {"depth.flt", "depth.hdr"});
    const std::string header = readFile(dir.file("depth.hdr"));  // 7 lines
    writeFile(dir.file("ints.hdr"), header + "NBITS 16\nPIXELTYPE SIGNEDINT\n");
    writeFile(dir.file("ints.flt"), readFile(dir.file("depth.flt")).substr(0, 60 * 80 * 2));
    writeFile(dir.file("bands.hdr"), "NBANDS 3\n" + header);
    writeFile(dir.file("bands.flt"), readFile(dir.file("depth.flt")) + std::string(2 * 60 * 80 * 4, '\0'));
    const auto before = gmtest::folderSnapshot(dir);
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const std::string fit = "describes values the program does not read: it reads one band of 32-bit floats.";
    const Case cases[] = {
        {{"-b", "-resize4", "-rm_max", "ints.flt"}, "ERROR - Line 8 of ints.hdr, \"NBITS 16\", " + fit},
        {{"-b", "-max", "depth.flt", "bands.flt"}, "ERROR - Line 1 of bands.hdr, \"NBANDS 3\", " + fit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const auto r = runGridmorph(c.args, dir.str());
        EXPECT_TRUE(gmtest::endedWithError(r, "\n" + c.error + "\n"));
        EXPECT_EQ(gmtest::folderSnapshot(dir), before);
    }
}

// One value put at the start of row 30 of depth.asc (line 36) shifts that row by a cell and
// leaves its last value: the warning names that line, and the other rows read as shipped. A value
// after the last row as well keeps its own warning.
TEST(GridLayout, AsciiRowWithAValueTooMany) {
    TempDir dir;
    const fs::path ship = dir.path() / "ship", row = dir.path() / "row", both = dir.path() / "both";
    for (const fs::path& p : {ship, row, both}) copyExamples(p, {"depth.asc"});
    const std::string text = readFile((ship / "depth.asc").string());
    std::size_t at = 0;
    for (int line = 1; line < 36; ++line) at = text.find('\n', at) + 1;
    const std::string longer = text.substr(0, at) + "0.5 " + text.substr(at);
    writeFile((row / "depth.asc").string(), longer);
    writeFile((both / "depth.asc").string(), longer + "7 8\n");

    for (const fs::path& p : {ship, row, both}) {
        const auto r = runGridmorph({"-b", "-cd0.1", "depth.asc"}, p.string());
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string rowWarning =
            "WARNING - Line 36 of depth.asc holds more values than the 80 columns of its row; the rest of "
            "that "
            "line is not read.\n";
        std::string warnings;
        if (p != ship) warnings = rowWarning;
        if (p == both)
            warnings +=
                "WARNING - The file depth.asc holds 2 values after its last row (60 rows by 80 columns); the "
                "rest is not read.\n";
        EXPECT_EQ(warningLines(r.out), warnings);
    }
    // Row 30 (output line 36) holds the value put in first and then the row as shipped, less its
    // last value; every other line is as shipped.
    for (const fs::path& p : {row, both}) {
        const std::vector<float> got = gmtest::readAscValues((p / "depth_cd0.1.asc").string());
        const std::vector<float> want = gmtest::readAscValues((ship / "depth_cd0.1.asc").string());
        ASSERT_EQ(got.size(), want.size());
        const std::size_t first = 29 * 80;
        EXPECT_EQ(got[first], 0.5f);
        for (std::size_t k = 0; k < got.size(); ++k) {
            if (k < first || k >= first + 80) {
                EXPECT_EQ(got[k], want[k]) << k;
            } else if (k > first) {
                EXPECT_EQ(got[k], want[k - 1]) << k;
            }
        }
    }
}

}  // namespace
