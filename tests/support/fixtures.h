// Helpers of the tests that run the program: console text checks, the end of an error run, small
// grids written as .asc or .flt (with .hdr), the values and body of the program's grid outputs,
// and the independent readers (GDAL's tools, numpy).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/testutil.h"

namespace gmtest {

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// How many times the part stands in the text (overlaps counted).
inline int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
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

// A control file and the unrecognised-command warnings its reader gives: `lines` holds each line
// of the file (named `file` in the warnings) with the text its warning shows, "" for none.
struct CommandFile {
    std::string text;      // the lines, each ended by a line feed
    std::string warnings;  // "WARNING - Unrecognised command in FILE, line N: ..." lines, in order
};
inline CommandFile commandFile(const std::vector<std::pair<std::string, std::string>>& lines,
                               const std::string& file) {
    CommandFile f;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        f.text += lines[k].first + "\n";
        if (!lines[k].second.empty())
            f.warnings += "WARNING - Unrecognised command in " + file + ", line " + std::to_string(k + 1) +
                          ": " + lines[k].second + "\n";
    }
    return f;
}

// The lines of a console text that begin "WARNING", each with its line end.
inline std::string warningLines(const std::string& out) {
    std::string warnings;
    for (std::size_t at = out.find("WARNING"); at != std::string::npos; at = out.find("WARNING", at + 1))
        if (at == 0 || out[at - 1] == '\n') warnings += out.substr(at, out.find('\n', at) + 1 - at);
    return warnings;
}

// A run that ended through an error: not timed out, status 1, the message on the console.
inline ::testing::AssertionResult endedWithError(const RunResult& r, const std::string& message) {
    if (r.timedOut) return ::testing::AssertionFailure() << "timed out:\n" << r.out;
    if (r.status != 1) return ::testing::AssertionFailure() << "status " << r.status << ":\n" << r.out;
    if (!contains(r.out, message))
        return ::testing::AssertionFailure() << "missing \"" << message << "\" in:\n" << r.out;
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

// The rows of a CSV file as Python's csv module reads them in UTF-8, each a JSON list on a line of
// its own (letters beyond ASCII as \uXXXX); "" when there is no python3 (the caller then leaves the
// check out).
inline std::string csvRowsAsPythonReadsThem(const std::string& path) {
    const std::string python = toolPath("python3");
    if (python.empty()) return "";
    const RunResult r = runProgram(python,
                                   {"-c",
                                    "import csv, json, sys\n"
                                    "for row in csv.reader(open(sys.argv[1], newline='', encoding='utf-8')): "
                                    "print(json.dumps(row))",
                                    path},
                                   "/", 60.0);
    return r.status == 0 ? r.out : "python3 failed: " + r.out;
}

// Header of an ncols x nrows grid at (100, 200) with cell size 10.
inline std::string gridHeader(int ncols, int nrows, const std::string& nodata) {
    return "ncols " + std::to_string(ncols) + "\nnrows " + std::to_string(nrows) +
           "\nxllcorner 100\nyllcorner 200\ncellsize 10\nNODATA_value " + nodata + "\n";
}

// Rows of an ncols x nrows grid whose values need a few bytes each.
inline std::string valueRows(int ncols, int nrows) {
    // The text of each of the thousand values once (large grids are written by many tests).
    std::vector<std::string> items(1000);
    for (std::size_t k = 0; k < items.size(); ++k) items[k] = std::to_string(k) + ".25 ";
    std::string text;
    text.reserve(std::size_t(nrows) * (std::size_t(ncols) * 7 + 1));
    for (int i = 0; i < nrows; ++i) {
        for (int j = 0; j < ncols; ++j) text += items[std::size_t((i * 7 + j * 3) % 1000)];
        text += "\n";
    }
    return text;
}

// A MIF/MID point layer pts.mif of n points over the 8 x 8 grid of gridHeader: a value and a
// label each. Each lies a cell and 10 m or more inside the grid's west and south edges and 10 m
// inside its east and north ones, so that a search of 20 (-cpsd20) finds its cell.
inline void writeNumberedPoints(const TempDir& dir, int n) {
    std::string mif =
        "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n"
        "CoordSys NonEarth Units \"m\" Bounds (0, 0) (10000, 10000)\n"
        "Columns 2\n  Obs Float\n  Name Char(20)\nData\n\n";
    std::string mid;
    for (int k = 0; k < n; ++k) {
        mif += "Point " + std::to_string(120 + k % 50) + " " + std::to_string(220 + (k * 7) % 50) + "\n";
        mid += std::to_string(k % 50) + ".5,\"Point number " + std::to_string(k) + "\"\n";
    }
    writeFile(dir.file("pts.mif"), mif);
    writeFile(dir.file("pts.mid"), mid);
}

// An ASCII grid; values from the north, one text row per grid row.
inline void writeAscGrid(const std::string& path, int ncols, int nrows, const std::string& rows,
                         const std::string& nodata = "-9999") {
    AscHeader h;
    h.ncols = ncols;
    h.nrows = nrows;
    h.nodata = nodata;
    writeAscGrid(path, h, rows);
}

// A binary float grid (base + ".flt" and ".hdr"), values from the north.
inline void writeFltGrid(const std::string& base, int ncols, int nrows, const std::vector<float>& values,
                         const std::string& nodata = "-9999") {
    writeFile(base + ".hdr", gridHeader(ncols, nrows, nodata) + "byteorder LSBFIRST\n");
    std::string bytes(values.size() * 4, '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    writeFile(base + ".flt", bytes);
}

// The values of an ASCII grid written by the program (six header lines), in file order.
inline std::vector<float> readAscValues(const std::string& path) {
    const std::string text = readFile(path);
    std::size_t pos = 0;
    for (int line = 0; line < 6 && pos != std::string::npos; ++line) {
        pos = text.find('\n', pos);
        if (pos != std::string::npos) ++pos;
    }
    std::vector<float> v;
    if (pos == std::string::npos) return v;
    const char* p = text.c_str() + pos;
    for (;;) {
        char* end = nullptr;
        const float x = std::strtof(p, &end);
        if (end == p) break;
        v.push_back(x);
        p = end;
    }
    return v;
}

// The body of an ASCII grid (what follows its six header lines).
inline std::string ascBody(const std::string& path) {
    const std::string text = readFile(path);
    std::size_t pos = 0;
    for (int line = 0; line < 6; ++line) pos = text.find('\n', pos) + 1;
    return text.substr(pos);
}

}  // namespace gmtest
