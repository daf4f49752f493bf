#include "grids/gridfiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/freeform.h"
#include "core/messages.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/platform/console.h"
#include "core/platform/files.h"
#include "core/text.h"
#include "core/units.h"
#include "grids/geometry.h"
#include "grids/regionwalk.h"

namespace gm::grids {

using core::console;

namespace {

// Header lines and projection lines are taken up to this many characters.
constexpr std::size_t kLineCapacity = 1000;
// A header that has not ended after this many lines is no grid header.
constexpr int kMaxHeaderLines = 100;
// Size of the blocks in which ASCII grids are read and written.
constexpr std::size_t kTextBlock = std::size_t(4) << 20;
// Most decimals an ASCII grid's values are written with. Every float is exact within 149
// decimals; the limit keeps the field width a sane number (a width past the int range would
// overflow, and a run would write gigabytes per value).
constexpr int kMaxDecimals = 1000;

std::string_view cutLine(std::string_view line) { return line.substr(0, std::min(line.size(), kLineCapacity)); }

// The name under which a companion file (.hdr, .prj) is found: the name itself when it exists,
// else a file of the same folder whose name matches it ignoring case; the name itself when
// neither exists.
std::string companionName(const std::string& name) {
    if (core::fileExists(name)) return name;
    std::string found = core::resolveExistingPath(name);
    return core::fileExists(found) ? found : name;
}

// Progress at every row number that is a multiple of 1000, on one open console line.
void rowProgress(int i, int every) {
    if (i % every == 0) console().write(core::formatInteger(i, 8));
}

// ---- header values ----

// What the first free-form item after a keyword gave.
enum class ItemRead { value, kept, bad };

template <class T>
ItemRead readItem(std::string_view text, T& target) {
    core::FreeFormScanner s(text);
    core::Scan r;
    if constexpr (std::is_same_v<T, int>) {
        r = s.scanInt(target);
    } else if constexpr (std::is_same_v<T, double>) {
        r = s.scanDouble(target);
    } else {
        r = s.scanFloat(target);
    }
    if (r == core::Scan::value) return ItemRead::value;
    if (r == core::Scan::bad) return ItemRead::bad;
    return ItemRead::kept;  // nothing, an empty item or a slash: the target keeps its value
}

[[noreturn]] void headerLineFailure(std::string_view line) {
    console().line("ERROR 2334 - Reading Grid file header information.");
    console().line("Line = " + std::string(core::withoutTrailingBlanks(line)));
    core::EXITS();
}

[[noreturn]] void gridDataFailure() {
    core::fatalMessage("ERROR 2334 - Reading Grid file data.  Check format and file is complete by viewing in GIS.");
}

// The PROJCS line of the projection file beside `file`, or empty.
std::string readProjection(std::string_view file) {
    const std::string prj = companionName(core::FILENAMEPATH(file) + ".prj");
    if (!core::fileExists(prj)) return {};
    int unit = 0;
    core::OPENFREEUNIT(unit, "I ", prj);
    console().line("\nUsing " + prj + " for setting projection.");
    core::FileUnit& f = core::unitFile(unit);
    std::string line;
    std::string projection;
    bool found = false;
    for (;;) {
        std::string_view view;
        const core::IoStatus st = f.readLineView(view);
        if (st == core::IoStatus::End) break;
        if (st == core::IoStatus::Error) {
            console().line("ERROR - Reading projection file information.");
            console().line("Line = " + std::string(core::withoutTrailingBlanks(line)));
            core::EXITS();
        }
        line.assign(cutLine(view));
        if (core::FLAGEXISTS(line, "PROJCS")) {
            projection.assign(core::withoutTrailingBlanks(line));
            found = true;
            console().line("\nshp Projection: " + projection);
            break;
        }
    }
    core::CLOSER(unit);
    if (!found) console().line("\nWARNING - Unable to find PROJCS line in " + prj);
    return projection;
}

// The value store must hold the nrows x ncols values the caller names.
void checkValueStore(const Grid& values, int ncols, int nrows, std::string_view tag) {
    if (values.nrows() != std::max(nrows, 0) || values.ncols() != std::max(ncols, 0)) detail::geometryMisuse(tag);
}

// ---- ASCII values ----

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

void writeAsciiValues(int unit, const Grid& values, int ncols, int nrows, int decimals) {
    const int nd = decimals >= 0 ? decimals : 3;
    const int nw = asciiFieldWidth(values, nd);
    console().line("\nWriting ASC grid...");
    core::FileUnit& f = core::unitFile(unit);
    // One field and a line end always fit; the buffer is written out when the next might not.
    std::vector<char> buf(std::max(kTextBlock, std::size_t(nw) + 1));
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

// ---- older header routines ----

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

void READGRIDHEADER(std::string_view file, GridHeader& header) {
    header.projection = readProjection(file);

    std::string headerFile;
    if (core::FILEEXT(file) == ".flt") {
        header.format = 2;
        headerFile = companionName(core::FILEFOLDERPATH(file) + core::FILENAME(file) + ".hdr");
    } else {
        header.format = 1;
        headerFile.assign(core::withoutTrailingBlanks(file));
    }
    header.unit = 0;
    core::OPENFREEUNIT(header.unit, "I ", headerFile);

    header.ncols = 0;
    header.nrows = 0;
    header.xllcorner = -99999.0;
    header.yllcorner = -99999.0;
    header.cellsize = -1.0f;
    header.NODATA_value = -9999.0f;
    bool xGiven = false, yGiven = false, xCentre = false, yCentre = false;
    int lineCount = 0;

    core::FileUnit& f = core::unitFile(header.unit);
    std::string line;
    std::string rest;
    for (;;) {
        std::string_view view;
        const core::IoStatus st = f.readLineView(view);
        if (st == core::IoStatus::Error) headerLineFailure(line);
        if (st == core::IoStatus::End) {
            // A .hdr may end with its last keyword line; an ASCII grid must go on with values.
            if (header.format == 2) break;
            headerLineFailure(line);
        }
        ++lineCount;
        line.assign(cutLine(view));

        ItemRead r;
        if (core::FLAGEXISTSRET(line, "ncols", rest)) {
            r = readItem(rest, header.ncols);
        } else if (core::FLAGEXISTSRET(line, "nrows", rest)) {
            r = readItem(rest, header.nrows);
        } else if (core::FLAGEXISTSRET(line, "xllcorner", rest)) {
            r = readItem(rest, header.xllcorner);
            xGiven = true;
        } else if (core::FLAGEXISTSRET(line, "yllcorner", rest)) {
            r = readItem(rest, header.yllcorner);
            yGiven = true;
        } else if (core::FLAGEXISTSRET(line, "xllcenter", rest)) {
            r = readItem(rest, header.xllcorner);
            xGiven = xCentre = true;
        } else if (core::FLAGEXISTSRET(line, "yllcenter", rest)) {
            r = readItem(rest, header.yllcorner);
            yGiven = yCentre = true;
        } else if (core::FLAGEXISTSRET(line, "cellsize", rest)) {
            r = readItem(rest, header.cellsize);
            header.cellsize_y = header.cellsize;
        } else if (core::FLAGEXISTSRET(line, "NODATA_value", rest)) {
            r = readItem(rest, header.NODATA_value);
        } else {
            // The first line without a keyword ends the header: it is the first line of values.
            if (lineCount > kMaxHeaderLines)
                core::fatalMessage(
                    "ERROR 2332 - Failed to find header information in external grid file.  Check format of file.");
            f.backspace();
            break;
        }
        if (r == ItemRead::bad) headerLineFailure(line);
    }
    if (!(header.ncols > 0 && header.nrows > 0 && xGiven && yGiven && header.cellsize > 0.0f))
        core::fatalMessage("ERROR 2333 - Insufficient header information in external grid file.  Check format of file.");

    // A centre coordinate names the centre of the lower-left cell, half a cell from the corner.
    if (xCentre) header.xllcorner -= header.cellsize / 2.0f;
    if (yCentre) header.yllcorner -= header.cellsize / 2.0f;

    console().line("\nExternal Grid Info: " + core::AINTEGER(header.nrows) + " rows by " +
                   core::AINTEGER(header.ncols) + " columns with " + core::AREAL(header.cellsize) +
                   " cell size.");
}

void READGRIDDATA(std::string_view file, int& unit, int format, Grid& values, int ncols, int nrows) {
    if (format != 1 && format != 2) return;
    checkValueStore(values, ncols, nrows, "i.ne.nval_2");
    if (format == 1) {
        readAsciiValues(unit, values, ncols, nrows);
        core::CLOSER(unit);
        return;
    }
    // Binary float grid: the .flt holds the values in storage order, read in one transfer.
    core::CLOSER(unit);
    int flt = 0;
    core::OPENFREEUNIT(flt, "BI", file);
    const core::IoStatus st = core::unitFile(flt).readArray(values.data(), std::size_t(values.size()));
    if (st != core::IoStatus::Ok) gridDataFailure();
    core::CLOSER(flt);
}

void WRITEGRID(int format, std::string_view name, int ncols, int nrows, double xllcorner,
               double yllcorner, double cellsize, float NODATA_value, const Grid& values,
               std::string_view projection, int decimals) {
    if (format != 1 && format != 2) detail::geometryMisuse("grid_format");
    checkValueStore(values, ncols, nrows, "i.ne.nval");
    if (format == 1 && decimals > kMaxDecimals) {
        console().line("\nERROR - Cannot write grid values with " + core::AINTEGER(decimals) +
                       " decimals (the limit is " + core::AINTEGER(kMaxDecimals) + ").");
        core::EXITS();
    }
    const std::string base(core::withoutTrailingBlanks(name));

    int unit = 0;
    core::OPENFREEUNIT(unit, "O ", base + (format == 1 ? ".asc" : ".hdr"));
    core::FileUnit& f = core::unitFile(unit);
    f.writeLine("ncols " + core::AINTEGER(ncols));
    f.writeLine("nrows " + core::AINTEGER(nrows));
    f.writeLine("xllcorner " + core::AREAL8(xllcorner));
    f.writeLine("yllcorner " + core::AREAL8(yllcorner));
    f.writeLine("cellsize " + core::AREAL8(cellsize));
    f.writeLine("NODATA_value " + core::AREALD(NODATA_value, 1));

    if (format == 1) {
        writeAsciiValues(unit, values, ncols, nrows, decimals);
        core::CLOSER(unit);
    } else {
        f.writeLine("byteorder LSBFIRST");
        core::CLOSER(unit);
        core::OPENFREEUNIT(unit, "BO", base + ".flt");
        console().line("\nWriting FLT grid...");
        core::unitFile(unit).writeArray(values.data(), std::size_t(values.size()));
        console().line("Finished writing FLT grid.");
        core::CLOSER(unit);
    }

    if (!core::BLANK(projection)) {
        core::OPENFREEUNIT(unit, "O ", base + ".prj");
        core::unitFile(unit).writeLine(core::withoutTrailingBlanks(projection));
        core::CLOSER(unit);
    }
}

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
    std::vector<char> buf(std::max(kTextBlock, std::size_t(ncols) * kWidth + 1));
    char* p = buf.data();
    for (int i = classes.nrows(); i >= 1; --i) {
        rowProgress(i, 100);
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
