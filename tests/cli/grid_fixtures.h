// Small helpers of the end-to-end grid tests: writing ASCII grids, reading binary float
// outputs, looking for console lines, and finding the independent readers (GDAL, numpy).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace gmtest {

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The parts stand in the text in this order.
inline ::testing::AssertionResult inOrder(const std::string& text, const std::vector<std::string>& parts) {
    std::size_t at = 0;
    for (const std::string& part : parts) {
        const std::size_t found = text.find(part, at);
        if (found == std::string::npos) return ::testing::AssertionFailure() << "missing in order: " << part;
        at = found + part.size();
    }
    return ::testing::AssertionSuccess();
}

// The header of an ASCII grid; the rows (north first) follow it.
struct AscHeader {
    int ncols = 1;
    int nrows = 1;
    std::string cellsize = "10";
    std::string nodata = "-9999";
    std::string xll = "100";
    std::string yll = "200";
};

inline void writeAscGrid(const std::string& path, const AscHeader& h, const std::string& rows) {
    writeFile(path, "ncols " + std::to_string(h.ncols) + "\nnrows " + std::to_string(h.nrows) +
                        "\nxllcorner " + h.xll + "\nyllcorner " + h.yll + "\ncellsize " + h.cellsize +
                        "\nNODATA_value " + h.nodata + "\n" + rows);
}

// The values of a little-endian binary float file, in file order.
inline std::vector<float> readFloats(const std::string& path) {
    const std::string bytes = readFile(path);
    std::vector<float> v(bytes.size() / 4);
    std::memcpy(v.data(), bytes.data(), v.size() * 4);
    return v;
}

// Runs a program found on the PATH (GDAL's tools) in a folder.
inline RunResult runTool(const std::string& tool, std::vector<std::string> args, const std::string& dir) {
    args.insert(args.begin(), tool);
    return runProgram("/usr/bin/env", args, dir, 120.0);
}

// A Python interpreter that has numpy, or "" when there is none.
inline std::string pythonWithNumpy() {
    for (const std::string exe : {"/usr/bin/python3", "/usr/local/bin/python3"}) {
        if (!fileExists(exe)) continue;
        if (runProgram(exe, {"-c", "import numpy"}, "", 60.0).status == 0) return exe;
    }
    return "";
}

}  // namespace gmtest
