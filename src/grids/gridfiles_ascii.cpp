// ESRI ASCII grids: the values as text rows, and the older ASCII header routines on a unit the
// caller opened.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/platform/console.h"
#include "core/platform/files.h"
#include "core/text.h"
#include "core/units.h"
#include "grids/geometry.h"
#include "grids/gridfiles.h"
#include "grids/gridformats.h"

namespace gm::grids {

using core::console;

namespace gridio {

namespace {
// Size of the blocks in which ASCII grids are read and written.
constexpr std::size_t kTextBlock = std::size_t(4) << 20;

// Width of the value fields: room for the widest whole part, the point, nd decimals and a blank.
int asciiFieldWidth(const Grid& values, int nd) {
    float greatest = -std::numeric_limits<float>::max();
    float smallest = std::numeric_limits<float>::max();
    bool nonFinite = false;
    for (const float v : values) {
        if (!std::isfinite(v)) {
            nonFinite = true;
            continue;
        }
        greatest = std::max(greatest, v);
        smallest = std::min(smallest, v);
    }
    // A grid without any finite value is written with the narrowest fields.
    const float m = greatest < smallest ? 0.0f : std::max(greatest, std::fabs(smallest));
    int width = int(core::fixedLength(m, 0)) + nd + 2;
    // "NaN", "Inf" and "-Inf" keep a blank before them too.
    if (nonFinite) width = std::max(width, 5);
    return width;
}

}  // namespace

void readAsciiValues(int unit, Grid& values, int ncols, int nrows) {
    console().line("\nReading ASCII grid...");
    core::FileUnit& f = core::unitFile(unit);
    core::FreeFormChunkReader reader([&f](char* dst, std::size_t max) { return f.readBlock(dst, max); },
                                     kTextBlock);
    for (int i = nrows; i >= 1; --i) {
        rowProgress(i, 1000);
        std::size_t done = 0;
        if (reader.readFloats(values.row(i), std::size_t(ncols), done) != core::Scan::value) gridDataFailure();
        // The rest of the row's last line is passed over; the next row begins on a new line.
        if (i > 1) reader.skipLine();
    }
    console().newline();
}

void writeAsciiValues(int unit, const Grid& values, int ncols, int nrows, int decimals) {
    const int nd = decimals >= 0 ? decimals : 3;
    const int nw = asciiFieldWidth(values, nd);
    console().line("\nWriting ASC grid...");
    core::FileUnit& f = core::unitFile(unit);
    // One field and a line end always fit; the buffer is written out when the next might not. It
    // is no larger than the whole text of a small grid (an operation writing many small grids
    // would otherwise clear a full block for each).
    const std::size_t text = std::size_t(std::max(nrows, 0)) * (std::size_t(std::max(ncols, 0)) * std::size_t(nw) + 1) + 1;
    std::vector<char> buf(std::max(std::min(kTextBlock, text), std::size_t(nw) + 2));
    char* p = buf.data();
    char* const limit = buf.data() + buf.size() - (nw + 1);
    auto flush = [&] {
        f.writeBlock(buf.data(), std::size_t(p - buf.data()));
        p = buf.data();
    };
    for (int i = nrows; i >= 1; --i) {
        rowProgress(i, 1000);
        const float* row = values.row(i);
        for (int j = 0; j < ncols; ++j) {
            if (p > limit) flush();
            p = core::writeFixed(p, row[j], nw, nd);
        }
        if (p > limit) flush();
        *p++ = '\n';
    }
    flush();
    console().newline();
    console().line("Finished writing ASC grid.");
}

}  // namespace gridio

namespace {

using gridio::cutLine;

struct OldHeaderKeyword {
    const char* word;
    std::size_t valueFrom;  // the value is read from this 0-based position of the line
};

void readOldHeader(int unit, std::string_view name, int& nrows, int& ncols, double& xllcorner,
                   double& yllcorner, float& cellsize, float& NODATA_value, bool* classified,
                   int* nClasses) {
    console().line("\nReading Header for: " + std::string(core::withoutTrailingBlanks(name)));
    core::FileUnit& f = core::unitFile(unit);
    auto readValue = [&](const std::string& line, std::size_t from, auto& target) {
        const std::string_view text = from < line.size() ? std::string_view(line).substr(from) : std::string_view();
        core::FreeFormScanner s(text);
        core::Scan r;
        if constexpr (std::is_same_v<std::decay_t<decltype(target)>, int>) {
            r = s.scanInt(target);
        } else if constexpr (std::is_same_v<std::decay_t<decltype(target)>, double>) {
            r = s.scanDouble(target);
        } else {
            r = s.scanFloat(target);
        }
        if (r == core::Scan::bad || r == core::Scan::end) {
            console().line("\nERROR - Cannot read the value of grid header line: " + line);
            core::EXITS();
        }
    };
    std::string line;
    for (;;) {
        std::string_view view;
        const core::IoStatus st = f.readLineView(view);
        if (st == core::IoStatus::End) break;
        if (st == core::IoStatus::Error) {
            console().line("\nERROR - Reading grid header line from " + std::string(core::withoutTrailingBlanks(name)));
            core::EXITS();
        }
        line = core::TRIMF(cutLine(view));
        if (core::FLAGEXISTS(line, "ncols")) {
            readValue(line, 5, ncols);
        } else if (core::FLAGEXISTS(line, "nrows")) {
            readValue(line, 5, nrows);
        } else if (core::FLAGEXISTS(line, "xllcorner")) {
            readValue(line, 9, xllcorner);
        } else if (core::FLAGEXISTS(line, "yllcorner")) {
            readValue(line, 9, yllcorner);
        } else if (core::FLAGEXISTS(line, "cellsize")) {
            readValue(line, 8, cellsize);
        } else if (core::FLAGEXISTS(line, "NODATA_value")) {
            readValue(line, 12, NODATA_value);
        } else if (classified != nullptr && core::FLAGEXISTS(line, "nClasses")) {
            readValue(line, 8, *nClasses);
            // The class table follows; it is passed over and ends the header.
            for (int k = 0; k < *nClasses; ++k) {
                if (f.readLineView(view) != core::IoStatus::Ok) {
                    console().line("\nERROR - Reading grid class table from " +
                                   std::string(core::withoutTrailingBlanks(name)));
                    core::EXITS();
                }
            }
            *classified = true;
            break;
        } else if (core::NUMBERLINE(line)) {
            f.backspace();
            break;
        }
    }
    console().line("Number Rows:" + core::formatInteger(nrows, 12));
    console().line("Number Columns:" + core::formatInteger(ncols, 12));
    console().line("XLL Corner:" + core::formatFixed(xllcorner, 16, 3));
    console().line("YLL Corner:" + core::formatFixed(yllcorner, 16, 3));
    console().line("Cell Size:" + core::formatFixed(cellsize, 10, 3));
    if (classified != nullptr && *classified)
        console().line("Classified grid with number of classes: " + core::formatInteger(*nClasses, 4));
    else
        console().line("NODATA_value: " + core::formatFixed(NODATA_value, 12, 3));
}

}  // namespace

void READASCIIGRIDHEADER(int unit, std::string_view name, int& nrows, int& ncols, double& xllcorner,
                         double& yllcorner, float& cellsize, float& NODATA_value) {
    readOldHeader(unit, name, nrows, ncols, xllcorner, yllcorner, cellsize, NODATA_value, nullptr, nullptr);
}

void READCLASSGRIDHEADER(int unit, std::string_view name, int& nrows, int& ncols, double& xllcorner,
                         double& yllcorner, float& cellsize, float& NODATA_value, bool& classified,
                         int& nClasses) {
    readOldHeader(unit, name, nrows, ncols, xllcorner, yllcorner, cellsize, NODATA_value, &classified,
                  &nClasses);
}

void WRITEASCIIGRIDHEADER(int unit, std::string_view name, int nrows, int ncols, double xllcorner,
                          double yllcorner, float cellsize) {
    console().line("\nWriting Header for: " + std::string(core::withoutTrailingBlanks(name)));
    core::FileUnit& f = core::unitFile(unit);
    f.writeLine("ncols" + core::formatInteger(ncols, 10));
    f.writeLine("nrows" + core::formatInteger(nrows, 10));
    f.writeLine("xllcorner" + core::formatFixed(xllcorner, 16, 3));
    f.writeLine("yllcorner" + core::formatFixed(yllcorner, 16, 3));
    f.writeLine("cellsize" + core::formatFixed(cellsize, 8, 2));
}

void WRITECLASSGRIDLEGEND(int unit, std::span<const ValueClass> classes) {
    core::FileUnit& f = core::unitFile(unit);
    const int n = int(classes.size());
    f.writeLine("nClasses" + core::formatInteger(n + 1, 3));
    auto classLine = [&](int k, std::string_view name, int red, int green, int blue) {
        std::string line = core::formatInteger(k, 3);
        line += " \"";
        line += core::withoutTrailingBlanks(name);
        line += "\" ";
        for (const int c : {red, green, blue}) core::appendInteger(line, c, 4);
        f.writeLine(line);
    };
    for (int k = 1; k <= n; ++k) {
        const ValueClass& c = classes[std::size_t(k - 1)];
        classLine(k, c.name, c.red, c.green, c.blue);
    }
    classLine(n + 1, "Above", 255, 0, 0);
}

void WRITECLASSGRIDROWS(int unit, const Grid& classes, float NODATA_value) {
    constexpr int kWidth = 4;
    core::FileUnit& f = core::unitFile(unit);
    const int ncols = classes.ncols();
    // One row at a time through a buffer that holds at least one row.
    std::vector<char> buf(std::max(gridio::kTextBlock, std::size_t(ncols) * kWidth + 1));
    char* p = buf.data();
    for (int i = classes.nrows(); i >= 1; --i) {
        gridio::rowProgress(i, 100);
        if (std::size_t(buf.data() + buf.size() - p) < std::size_t(ncols) * kWidth + 1) {
            f.writeBlock(buf.data(), std::size_t(p - buf.data()));
            p = buf.data();
        }
        const float* row = classes.row(i);
        for (int j = 0; j < ncols; ++j) {
            const float v = row[j];
            p = core::writeInteger(p, v == NODATA_value ? 0 : truncCell(v), kWidth);
        }
        *p++ = '\n';
    }
    f.writeBlock(buf.data(), std::size_t(p - buf.data()));
}


}  // namespace gm::grids
