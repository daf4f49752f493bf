// Small grids for the end-to-end tests of the grid operations, beside grid_fixtures.h: grids of
// a given size at (100, 200) with cell size 10, written as .asc or .flt (with .hdr), and the
// values and body of the program's ASCII outputs.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/grid_fixtures.h"
#include "support/testutil.h"

namespace gmtest {

// Header of an ncols x nrows grid at (100, 200) with cell size 10.
inline std::string gridHeader(int ncols, int nrows, const std::string& nodata) {
    return "ncols " + std::to_string(ncols) + "\nnrows " + std::to_string(nrows) +
           "\nxllcorner 100\nyllcorner 200\ncellsize 10\nNODATA_value " + nodata + "\n";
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
