// The grid file routines: the keyword header that ESRI ASCII grids and the .hdr of binary float
// grids share, and the dispatch to each format's values (gridfiles_ascii.cpp, gridfiles_flt.cpp)
// and to the projection files (gridfiles_prj.cpp).
#include "grids/gridfiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/freeform.h"
#include "core/messages.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/say.h"
#include "core/text.h"
#include "core/units.h"
#include "geometry/regionwalk.h"
#include "grids/gridformats.h"
#include "grids/nodatamark.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/outputs.h"

namespace gm::grids {

using platform::console;

namespace gridio {

std::string companionName(const std::string& name) {
    if (platform::fileExists(name)) return name;
    std::string found = platform::resolveExistingPath(name);
    return platform::fileExists(found) ? found : name;
}

void rowProgress(int i, int every) {
    if (i % every == 0) console().write(core::formatInteger(i, 8));
}

void gridDataFailure() {
    core::fatalMessage(
        "ERROR 2334 - Reading Grid file data.  Check format and file is complete by viewing in GIS.");
}

int64_t replaceNonFinite(float* values, std::size_t n, float nodata) {
    int64_t count = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (std::isfinite(values[k])) continue;
        values[k] = nodata;
        ++count;
    }
    return count;
}

}  // namespace gridio

namespace {

using gridio::cutLine;

// A header that has not ended after this many lines is no grid header.
constexpr int kMaxHeaderLines = 100;

// ---- header values ----

// What the first free-form item after a keyword gave.
enum class ItemRead { value, kept, bad };

// The first free-form item of `text`, the text after a keyword, into `target`. With a value,
// `item` is the item as written and `more` says whether anything but blanks follows it.
template <class T>
ItemRead readItem(std::string_view text, T& target, std::string_view& item, bool& more) {
    core::FreeFormScanner s(text);
    const core::Scan r = core::detail::scanTarget(s, target);
    if (r == core::Scan::bad) return ItemRead::bad;
    if (r != core::Scan::value)
        return ItemRead::kept;  // nothing, an empty item or a slash: the target keeps its value
    const std::size_t end = static_cast<std::size_t>(s.position() - text.data());
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    item = core::withoutTrailingBlanks(text.substr(begin, end - begin));
    more = !s.atEnd();
    return ItemRead::value;
}

// A grid message and its detail line, printed after an empty line; ends the run.
[[noreturn]] void failWithDetail(std::string_view line1, std::string_view line2) {
    core::setMessageLine(1, line1);
    core::setMessageLine(2, line2);
    core::DMESSAGE(1);
    core::EXITS();
}

[[noreturn]] void headerLineFailure(std::string_view line) {
    console().line("ERROR 2334 - Reading Grid file header information.");
    console().line("Line = " + std::string(core::withoutTrailingBlanks(line)));
    core::EXITS();
}

// The keywords of a header line, in the order a line is tested for them: a line that holds one
// anywhere, in any case (FLAGEXISTS), is that keyword's line; a line that holds several, the
// first's in this order. After them "dx" and "dy", the cell's width and height that GDAL writes in
// place of cellsize where the cells are not exactly square, each only as the first word of its
// line (any case).
enum class Keyword {
    ncols,
    nrows,
    xllcorner,
    yllcorner,
    xllcenter,
    yllcenter,
    cellsize,
    nodata,
    dx,
    dy,
    none
};
constexpr const char* kKeywordTexts[] = {"ncols",     "nrows",    "xllcorner",    "yllcorner", "xllcenter",
                                         "yllcenter", "cellsize", "NODATA_value", "dx",        "dy"};
constexpr int kAnywhereKeywords = static_cast<int>(Keyword::dx);

const char* keywordText(Keyword k) { return kKeywordTexts[static_cast<int>(k)]; }

// Whether the first word of `line` (up to a blank or tab) is `word`, in any case; `rest` is then
// the text after it.
bool firstWordIs(std::string_view line, std::string_view word, std::string_view& rest) {
    const std::size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return false;
    std::size_t end = line.find_first_of(" \t", begin);
    if (end == std::string_view::npos) end = line.size();
    if (core::UPPERCASE(line.substr(begin, end - begin)) != word) return false;
    rest = line.substr(end);
    return true;
}

// The keyword of a header line, with the text after it in `rest`.
Keyword headerKeyword(std::string_view line, std::string& rest) {
    for (int k = 0; k < kAnywhereKeywords; ++k)
        if (core::FLAGEXISTSRET(line, kKeywordTexts[k], rest)) return static_cast<Keyword>(k);
    std::string_view after;
    for (Keyword k : {Keyword::dx, Keyword::dy}) {
        if (!firstWordIs(line, core::UPPERCASE(keywordText(k)), after)) continue;
        rest.assign(after);
        return k;
    }
    return Keyword::none;
}

// The NODATA_value after its keyword: the mark of cells without a value must be a value a cell
// can hold and be compared with (a value that is no finite number is refused), and the extreme of
// single precision printed with fewer digits is the extreme (markerOfHeader).
ItemRead readMarker(std::string_view rest, float& marker, std::string_view& item, bool& more) {
    ItemRead r = readItem(rest, marker, item, more);
    if (r == ItemRead::value && !std::isfinite(marker)) r = ItemRead::bad;
    marker = markerOfHeader(marker);
    return r;
}

// A header line whose value is followed by more ("cellsize 20,5", a decimal comma): the first
// item is the value, and a warning names the line.
void warnMoreAfterValue(std::string_view file, int lineCount, std::string_view line, std::string_view keyword,
                        std::string_view item) {
    console().line("\nWARNING - Line " + core::AINTEGER(lineCount) + " of " +
                   std::string(core::withoutTrailingBlanks(file)) + ", " +
                   core::inQuotes(core::withoutTrailingBlanks(line)) +
                   ", holds more than its value: " + std::string(keyword) + " is read as " +
                   std::string(item) + " and the rest is passed over.");
}

// The byte order of a .flt as the byteorder lines of its .hdr give it: the last such line
// decides, as every keyword's last line does. "MSBFIRST" or "M" most significant byte first,
// "LSBFIRST" or "I" least significant first (any case); another value, with a warning, and a .hdr
// without the line least significant first.
class ByteOrderLines {
public:
    // A line of the .hdr that holds no keyword: a byteorder line is taken, any other passed over.
    void note(std::string_view line, int lineCount) {
        std::string rest;
        if (!core::FLAGEXISTSRET(line, "byteorder", rest)) return;
        std::string word;
        core::FreeFormScanner scan(rest);
        if (scan.scanText(word) != core::Scan::value) word.clear();
        const std::string order = orderOf(word);
        if (lineCount_ > 0 && order != order_) disagree_ = true;
        word_ = word;
        order_ = order;
        lineCount_ = lineCount;
    }
    // The order taken, after the warnings on it.
    bool msbFirst(const std::string& headerFile) const {
        if (lineCount_ == 0) return false;
        if (disagree_)
            console().line("\nWARNING - The byteorder lines of " + headerFile + " disagree: the last, " +
                           core::inQuotes(word_) + " (line " + core::AINTEGER(lineCount_) + "), is taken.");
        if (order_ == "M") return true;
        if (order_ == "I") return false;
        console().line("\nWARNING - The byte order " + core::inQuotes(word_) + " of " + headerFile +
                       " is neither MSBFIRST nor LSBFIRST: the values of the grid are read as LSBFIRST.");
        return false;
    }

private:
    // "M" or "I" for the orders known, else "?" and the value in upper case.
    static std::string orderOf(std::string_view word) {
        std::string order = core::UPPERCASE(word);
        if (order == "MSBFIRST" || order == "M") return "M";
        if (order == "LSBFIRST" || order == "I") return "I";
        return "?" + order;
    }
    std::string word_;   // the value of the last byteorder line, as written
    std::string order_;  // and its order
    int lineCount_ = 0;  // its line; 0 when none
    bool disagree_ = false;
};

// A line of a .hdr that describes values other than those the program reads: the run ends.
[[noreturn]] void layoutFailure(std::string_view headerFile, int lineCount, std::string_view line,
                                std::string_view what) {
    core::failAfterEmptyLine("ERROR - Line " + core::AINTEGER(lineCount) + " of " + std::string(headerFile) +
                             ", " + core::inQuotes(core::withoutTrailingBlanks(line)) + ", " +
                             std::string(what));
}

// The lines of a .hdr that say how the values of its .flt lie in the file, beyond their byte
// order, each named by its first word (any case) as GDAL's EHdr driver reads them: SKIPBYTES,
// the bytes before the first value, and NBITS, PIXELTYPE and NBANDS, which must describe the one
// band of 32-bit floats that the program reads (NBITS 32, PIXELTYPE FLOAT, NBANDS 1). As for
// every keyword, the first item is the value and the last line of a keyword counts.
class ValueLayoutLines {
public:
    // Takes a line of the .hdr that holds none of the grid keywords; false when it is none of
    // these either.
    bool note(std::string_view line, int lineCount, const std::string& headerFile) {
        std::string_view rest;
        std::string_view item;
        bool more = false;
        ItemRead r = ItemRead::kept;
        const char* keyword = nullptr;
        auto is = [&](const char* word) {
            keyword = word;
            return firstWordIs(line, word, rest);
        };
        if (is("SKIPBYTES")) {
            r = readItem(rest, skipBytes_, item, more);
            if (r == ItemRead::bad) headerLineFailure(line);
            if (r == ItemRead::value) skip_ = Noted{std::string(line), lineCount, skipBytes_ >= 0};
        } else if (is("NBITS")) {
            int bits = 0;
            r = readItem(rest, bits, item, more);
            if (r != ItemRead::kept)
                type_[0] = Noted{std::string(line), lineCount, r == ItemRead::value && bits == 32};
        } else if (is("PIXELTYPE")) {
            std::string word;
            r = readItem(rest, word, item, more);
            if (r != ItemRead::kept)
                type_[1] = Noted{std::string(line), lineCount,
                                 r == ItemRead::value && core::UPPERCASE(word) == "FLOAT"};
        } else if (is("NBANDS")) {
            int bands = 0;
            r = readItem(rest, bands, item, more);
            if (r != ItemRead::kept)
                type_[2] = Noted{std::string(line), lineCount, r == ItemRead::value && bands == 1};
        } else {
            return false;
        }
        if (r == ItemRead::value && more) warnMoreAfterValue(headerFile, lineCount, line, keyword, item);
        return true;
    }
    // Ends the run at the first line that describes values the program does not read; otherwise
    // the bytes before the first value (0 when no line gives them).
    std::int64_t skipBytes(const std::string& headerFile) const {
        const Noted* wrong = nullptr;
        for (const Noted& n : type_)
            if (n.lineCount > 0 && !n.fits && (!wrong || n.lineCount < wrong->lineCount)) wrong = &n;
        if (wrong)
            layoutFailure(headerFile, wrong->lineCount, wrong->line,
                          "describes values the program does not read: it reads one band of 32-bit floats.");
        if (skip_.lineCount == 0) return 0;
        if (!skip_.fits)
            layoutFailure(headerFile, skip_.lineCount, skip_.line,
                          "gives no count of bytes before the values (0 or more).");
        return skipBytes_;
    }

private:
    struct Noted {
        std::string line;
        int lineCount = 0;  // 0 when no such line was read
        bool fits = true;   // a value the program reads
    };
    Noted skip_;
    std::int64_t skipBytes_ = 0;
    Noted type_[3];  // NBITS, PIXELTYPE, NBANDS
};

// The value of an item that was read in single precision as `single`, read again in double
// precision (the cell size as its text gives it); `single` widened if the item reads no double.
double doubleOfItem(std::string_view item, float single) {
    core::FreeFormScanner s(item);
    double value = 0.0;
    return s.scanDouble(value) == core::Scan::value ? value : double(single);
}

// The width or height of a cell as the last "dx" or "dy" line of a header with a value gives it.
struct CellSide {
    float size = -1.0f;
    double size8 = -1.0;  // the same in double
    std::string written;  // the value as the line writes it
    int lineCount = 0;    // the line; 0 when none
    ItemRead read(std::string_view rest, int line, std::string_view& item, bool& more) {
        const ItemRead r = readItem(rest, size, item, more);
        if (r != ItemRead::value) return r;
        size8 = doubleOfItem(item, size);
        written.assign(item);
        lineCount = line;
        return r;
    }
};

// The cell size of a header that gives the width and height of its cells apart: one size when
// they are equal in single precision, the precision a cell size is held in (GDAL writes 5.0000001
// by 4.9999999 after a warp, both 5 in single precision). Cells of two sizes end the run; a size
// that is no number is left to the check of the header.
float squareCellSize(std::string_view headerFile, const CellSide& dx, const CellSide& dy) {
    if (dx.size == dy.size) return dx.size;
    if (!std::isfinite(dx.size) || !std::isfinite(dy.size)) return std::numeric_limits<float>::quiet_NaN();
    // The two sizes in the order of their lines.
    const bool dxFirst = dx.lineCount < dy.lineCount;
    const CellSide& first = dxFirst ? dx : dy;
    const CellSide& second = dxFirst ? dy : dx;
    failWithDetail(
        "ERROR 2333 - Insufficient header information in external grid file.  Check format of file.",
        "   Lines " + core::AINTEGER(first.lineCount) + " and " + core::AINTEGER(second.lineCount) + " of " +
            std::string(headerFile) + " give " + (dxFirst ? "dx " : "dy ") + first.written + " and " +
            (dxFirst ? "dy " : "dx ") + second.written +
            ": the cells of a grid must be square (dx equal to dy in single precision).");
}

// "3 rows by 4 columns"
std::string gridSize(int nrows, int ncols) {
    return core::AINTEGER(nrows) + " rows by " + core::AINTEGER(ncols) + " columns";
}

// Ends the run when the values after a header cannot hold the grid it describes, before anything
// is allocated for them: a .flt of fewer than 4 x nrows x ncols bytes after the bytes its .hdr
// says to pass over (SKIPBYTES), or an ASCII grid with fewer bytes after its header than one digit
// and one separator a value (the last value needs no separator). A .flt that is longer is read as
// far as the grid goes, with a warning.
void checkDataSize(std::string_view file, const GridHeader& header) {
    const int64_t cells = int64_t(header.nrows) * header.ncols;
    const std::string size = gridSize(header.nrows, header.ncols);
    const std::string name(core::withoutTrailingBlanks(file));
    std::string what;
    if (header.format == 2) {
        // A missing .flt is left to the open when the values are read.
        int64_t have = 0;
        if (!platform::fileSize(file, have)) return;
        // Up to (2^31 - 1)^2 cells: their bytes fit 64 bits unsigned.
        const std::uint64_t need = 4 * std::uint64_t(cells);
        const int64_t skip = header.skipBytes;
        const std::uint64_t after = have > skip ? std::uint64_t(have - skip) : 0;
        const std::string skipped = core::AINTEGER8(skip) + " bytes that SKIPBYTES passes over";
        if (after > need) {
            console().line("\nWARNING - The file " + name + " holds " + core::AINTEGER8(have) +
                           " bytes, more than the " + (skip > 0 ? skipped + " and the " : std::string()) +
                           std::to_string(need) + " bytes (4 a value) of " + size +
                           "; the rest is not read.");
            return;
        }
        if (after == need) return;
        what = "The file " + name + " holds " + core::AINTEGER8(have) + " bytes; " + size + " need " +
               std::to_string(need) + " bytes (4 a value)" +
               (skip > 0 ? " after the " + skipped : std::string()) + ".";
    } else {
        const platform::FileUnit& f = core::unitFile(header.unit);
        const int64_t have = f.size() - f.position();
        const int64_t need = 2 * cells - 1;
        if (have >= need) return;
        what = "The values of " + name + " hold " + core::AINTEGER8(have) + " bytes; " + size +
               " need at least " + core::AINTEGER8(need) + " (a digit and a separator a value).";
    }
    failWithDetail(
        "ERROR 2334 - Reading Grid file data.  Check format and file is complete by viewing in GIS.", what);
}

// The value store must hold the nrows x ncols values the caller names.
void checkValueStore(const Grid& values, int ncols, int nrows, std::string_view tag) {
    if (values.nrows() != std::max(nrows, 0) || values.ncols() != std::max(ncols, 0))
        geometry::detail::geometryMisuse(tag);
}

}  // namespace

void READGRIDHEADER(std::string_view file, GridHeader& header) {
    header.projection = gridio::readProjection(file);

    std::string headerFile;
    if (core::FILEEXT(file) == ".flt") {
        header.format = 2;
        headerFile = gridio::fltHeaderName(file);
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
    header.cellsize8 = -1.0;
    header.NODATA_value = -9999.0f;
    header.msbFirst = false;
    header.skipBytes = 0;
    bool xGiven = false, yGiven = false, xCentre = false, yCentre = false;
    int lineCount = 0;
    int cellsizeLine = 0;  // the last cellsize line; 0 when none
    CellSide dx, dy;

    platform::FileUnit& f = core::unitFile(header.unit);
    std::string line;
    std::string rest;
    ByteOrderLines byteOrder;
    ValueLayoutLines layout;
    for (;;) {
        std::string_view view;
        const platform::IoStatus st = f.readLineView(view);
        if (st == platform::IoStatus::Error) headerLineFailure(line);
        if (st == platform::IoStatus::End) {
            // A .hdr may end with its last keyword line; an ASCII grid must go on with values.
            if (header.format == 2) break;
            headerLineFailure(line);
        }
        ++lineCount;
        line.assign(cutLine(view));

        ItemRead r = ItemRead::kept;
        std::string_view item;
        bool more = false;
        const Keyword keyword = headerKeyword(line, rest);
        switch (keyword) {
            case Keyword::ncols: r = readItem(rest, header.ncols, item, more); break;
            case Keyword::nrows: r = readItem(rest, header.nrows, item, more); break;
            case Keyword::xllcorner:
                r = readItem(rest, header.xllcorner, item, more);
                xGiven = true;
                break;
            case Keyword::yllcorner:
                r = readItem(rest, header.yllcorner, item, more);
                yGiven = true;
                break;
            case Keyword::xllcenter:
                r = readItem(rest, header.xllcorner, item, more);
                xGiven = xCentre = true;
                break;
            case Keyword::yllcenter:
                r = readItem(rest, header.yllcorner, item, more);
                yGiven = yCentre = true;
                break;
            case Keyword::cellsize:
                r = readItem(rest, header.cellsize, item, more);
                if (r == ItemRead::value) header.cellsize8 = doubleOfItem(item, header.cellsize);
                header.cellsize_y = header.cellsize;
                cellsizeLine = lineCount;
                break;
            case Keyword::nodata: r = readMarker(rest, header.NODATA_value, item, more); break;
            case Keyword::dx: r = dx.read(rest, lineCount, item, more); break;
            case Keyword::dy: r = dy.read(rest, lineCount, item, more); break;
            case Keyword::none: break;
        }
        if (keyword == Keyword::none && header.format == 2) {
            // A .hdr holds no values: its other lines (byteorder, layout, ...) hide no keyword
            // line after them.
            if (!layout.note(line, lineCount, headerFile)) byteOrder.note(line, lineCount);
            continue;
        }
        if (keyword == Keyword::none) {
            // The first line of an ASCII grid without a keyword ends the header: it is the first
            // line of values.
            if (lineCount > kMaxHeaderLines) {
                failWithDetail(
                    "ERROR 2332 - Failed to find header information in external grid file.  Check format of "
                    "file.",
                    "   A grid header holds at most " + core::AINTEGER(kMaxHeaderLines) +
                        " lines; the first line without a keyword is line " + core::AINTEGER(lineCount) +
                        " of " + headerFile + ".");
            }
            f.backspace();
            break;
        }
        if (r == ItemRead::bad) headerLineFailure(line);
        if (more) warnMoreAfterValue(headerFile, lineCount, line, keywordText(keyword), item);
    }
    header.skipBytes = layout.skipBytes(headerFile);
    header.msbFirst = byteOrder.msbFirst(headerFile);
    // dx and dy after the last cellsize line give the cell size when they are one size.
    if (dx.lineCount > 0 && dy.lineCount > 0 && std::max(dx.lineCount, dy.lineCount) > cellsizeLine) {
        header.cellsize = header.cellsize_y = squareCellSize(headerFile, dx, dy);
        // Sizes that differ in double but not in single precision give no one size as written:
        // the single-precision size stands for both.
        header.cellsize8 = dx.size8 == dy.size8 ? dx.size8 : double(header.cellsize);
    }
    // A corner or cell size that is no finite number places no cell anywhere.
    const bool finite =
        std::isfinite(header.xllcorner) && std::isfinite(header.yllcorner) && std::isfinite(header.cellsize);
    if (!(header.ncols > 0 && header.nrows > 0 && xGiven && yGiven && header.cellsize > 0.0f && finite))
        core::fatalMessage(
            "ERROR 2333 - Insufficient header information in external grid file.  Check format of file.");

    // The cell size as written, in double, when the header's text gave one that agrees with the
    // single-precision size (a cell size too small or too large for single precision has none).
    if (!(header.cellsize8 > 0.0 && std::isfinite(header.cellsize8) &&
          float(header.cellsize8) == header.cellsize))
        header.cellsize8 = double(header.cellsize);

    // A centre coordinate names the centre of the lower-left cell, half a cell from the corner.
    if (xCentre) header.xllcorner -= header.cellsize8 / 2.0;
    if (yCentre) header.yllcorner -= header.cellsize8 / 2.0;

    console().line("\nExternal Grid Info: " + core::AINTEGER(header.nrows) + " rows by " +
                   core::AINTEGER(header.ncols) + " columns with " + core::AREAL(header.cellsize) +
                   " cell size.");
    checkDataSize(file, header);
}

bool peekNodataValue(std::string_view file, float& marker) {
    const bool flt = core::FILEEXT(file) == ".flt";
    std::string headerFile =
        flt ? gridio::fltHeaderName(file) : std::string(core::withoutTrailingBlanks(file));
    headerFile = core::CLEANPATH(headerFile);
    const core::OpenMode* mode = core::findOpenMode("I ");
    platform::FileUnit f;
    if (mode == nullptr || !platform::fileExists(headerFile) || !f.open(headerFile, mode->spec) ||
        f.utf16Text())
        return false;
    float value = -9999.0f;
    std::string rest;
    for (int lineCount = 1;; ++lineCount) {
        std::string_view view;
        const platform::IoStatus st = f.readLineView(view);
        if (st == platform::IoStatus::Error) return false;
        // A .hdr may end with its last keyword line; an ASCII grid must go on with values.
        if (st == platform::IoStatus::End) break;
        const std::string line(cutLine(view));
        const Keyword keyword = headerKeyword(line, rest);
        if (keyword == Keyword::none) {
            if (flt) continue;
            break;
        }
        if (keyword != Keyword::nodata) continue;
        std::string_view item;
        bool more = false;
        if (readMarker(rest, value, item, more) == ItemRead::bad) return false;
    }
    marker = value;
    return true;
}

void READGRIDDATA(std::string_view file, int& unit, int format, Grid& values, int ncols, int nrows,
                  float NODATA_value, bool msbFirst, std::int64_t skipBytes) {
    if (format != 1 && format != 2) return;
    checkValueStore(values, ncols, nrows, "i.ne.nval_2");
    values.forgetNotes();
    int64_t replaced = 0;
    if (format == 1) {
        const gridio::AsciiRead got = gridio::readAsciiValues(unit, values, ncols, nrows, NODATA_value);
        core::CLOSER(unit);
        replaced = got.replaced;
        const std::string name(core::withoutTrailingBlanks(file));
        // Values past the grid of the header (a longer row, a row more): read as far as the grid
        // goes, as a longer .flt is, with a warning. A row's values end its line: the next row
        // begins on the next line, so a value too many in a row is said with its line.
        if (got.longRows > 0)
            console().line("\nWARNING - Line " + core::AINTEGER8(got.firstLongRow) + " of " + name +
                           " holds more values than the " + core::AINTEGER(ncols) +
                           " columns of its row; the rest of that line is not read" +
                           (got.longRows > 1
                                ? ", nor that of " + core::AINTEGER8(got.longRows - 1) +
                                      (got.longRows == 2 ? " more line like it." : " more lines like it.")
                                : std::string(".")));
        if (got.surplus > 0) {
            const int64_t cells = int64_t(nrows) * ncols;
            if (got.longRows == 0)
                console().line("\nWARNING - The file " + name + " holds " +
                               core::AINTEGER8(cells + got.surplus) + " values, " +
                               core::AINTEGER8(got.surplus) + " more than the " + core::AINTEGER8(cells) +
                               " values of " + gridSize(nrows, ncols) + "; the rest is not read.");
            else
                console().line("\nWARNING - The file " + name + " holds " + core::AINTEGER8(got.surplus) +
                               (got.surplus == 1 ? " value" : " values") + " after its last row (" +
                               gridSize(nrows, ncols) + "); the rest is not read.");
        }
    } else {
        core::CLOSER(unit);
        replaced = gridio::readFltValues(file, values, NODATA_value, msbFirst, skipBytes);
    }
    takeRoundedExtremeCells(values, NODATA_value);
    // One warning for the whole grid, however many values it concerns.
    if (replaced > 0)
        console().line("\nWARNING - " + core::AINTEGER8(replaced) + (replaced == 1 ? " value" : " values") +
                       " of " + std::string(core::withoutTrailingBlanks(file)) +
                       " not finite or beyond the single-precision range, taken as NODATA_value " +
                       nodataValueText(NODATA_value) + ".");
}

std::string nodataValueText(float NODATA_value) {
    if (!std::isfinite(NODATA_value)) return core::formatFixed(NODATA_value, 0, 1);
    // The exact decimal form of a float has at most 149 decimals, and it reads back as itself.
    constexpr int kExactDecimals = 149;
    for (int d = 1;; ++d) {
        std::string text = core::formatFixed(NODATA_value, 0, d);
        float back = 0.0f;
        core::FreeFormScanner scan(text);
        if (d >= kExactDecimals || (scan.scanFloat(back) == core::Scan::value && back == NODATA_value))
            return text;
    }
}

namespace {

// Whether `text` reads back as v, or within `units` units of its last binary digit or so.
bool readsBackAs(const std::string& text, double v, double units) {
    double back = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    return back == v || std::fabs(back - v) <= std::fabs(v) * units * 0x1p-52;
}

}  // namespace

std::string headerCornerText(double corner) {
    std::string text = core::areal8InFull(corner);
    if (!std::isfinite(corner) || readsBackAs(text, corner, 4.0)) return text;
    // Else the fewest decimals that read back as the number itself. The exact decimal form of a
    // double has at most 1074 decimals.
    constexpr int kExactDecimals = 1074;
    for (int d = 1; d <= kExactDecimals; ++d) {
        text = core::formatFixed(corner, 0, d);
        if (!readsBackAs(text, corner, 0.0)) continue;
        while (text.back() == '0') text.pop_back();
        return text;
    }
    return text;
}

double areal8Value(double v) {
    const std::string text = core::areal8InFull(v);
    double back = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
    return ec == std::errc() && end == text.data() + text.size() ? back : v;
}

std::string headerCellSizeText(double cellsize) {
    if (double(float(cellsize)) == cellsize) return core::areal8InFull(cellsize);
    return headerCornerText(cellsize);
}

void WRITEGRID(int format, std::string_view name, int ncols, int nrows, double xllcorner, double yllcorner,
               double cellsize, float NODATA_value, const Grid& values, std::string_view projection,
               int decimals) {
    if (format != 1 && format != 2) geometry::detail::geometryMisuse("grid_format");
    checkValueStore(values, ncols, nrows, "i.ne.nval");
    if (format == 1 && decimals > gridio::kMaxDecimals) {
        console().line("\nERROR - Cannot write grid values with " + core::AINTEGER(decimals) +
                       " decimals (the limit is " + core::AINTEGER(gridio::kMaxDecimals) + ").");
        core::EXITS();
    }
    const std::string base(core::withoutTrailingBlanks(name));
    const std::string file = base + (format == 1 ? ".asc" : ".flt");
    const int textDecimals = format == 1 ? (decimals >= 0 ? decimals : 3) : -1;
    const gridio::ValueRange range =
        gridio::valueRange(values, NODATA_value, gridio::nearNodataBound(NODATA_value, textDecimals));
    // A cell with a value that would be written as NODATA_value (a computed value equal to it, or
    // in an ASCII grid a value whose text reads back as it) would be taken for no value: the grid
    // is written with a NODATA_value no cell with a value is written as.
    std::int64_t taken = 0;
    const float marker = gridio::writtenMarker(values, NODATA_value, textDecimals, range, taken);
    const gridio::CellWriting writing{NODATA_value, marker, taken > 0, values.notes()};
    if (taken > 0)
        console().line("\nWARNING - " + core::AINTEGER8(taken) + (taken == 1 ? " value" : " values") +
                       " of " + file + " would read as its NODATA_value " + nodataValueText(NODATA_value) +
                       ": the grid is written with NODATA_value " + nodataValueText(marker) + " instead.");
    // Readers store no value that is not a finite number, so such a value here was made by
    // arithmetic past the single-precision range (a difference or product of huge values, say):
    // it is written as NODATA_value, with one warning for the grid.
    const std::int64_t overflowed = range.nonFinite;
    if (overflowed > 0)
        console().line("\nWARNING - " + core::AINTEGER8(overflowed) +
                       (overflowed == 1 ? " value" : " values") + " for " + file +
                       " beyond the single-precision range or not a number, written as NODATA_value " +
                       nodataValueText(marker) + ".");

    // Header, values and projection replace the earlier grid together or not at all.
    platform::OutputSet files("grid", base);
    int unit = 0;
    core::OPENFREEUNIT(unit, "O ", base + (format == 1 ? ".asc" : ".hdr"));
    platform::FileUnit& f = core::unitFile(unit);
    f.writeLine("ncols " + core::AINTEGER(ncols));
    f.writeLine("nrows " + core::AINTEGER(nrows));
    f.writeLine("xllcorner " + headerCornerText(xllcorner));
    f.writeLine("yllcorner " + headerCornerText(yllcorner));
    f.writeLine("cellsize " + headerCellSizeText(cellsize));
    f.writeLine("NODATA_value " + nodataValueText(marker));

    if (format == 1) {
        gridio::writeAsciiValues(unit, values, ncols, nrows, decimals, range, writing);
        core::CLOSER(unit);
    } else {
        gridio::writeFltValues(unit, base, values, overflowed == 0 && taken == 0, writing);
    }
    gridio::writeProjection(base, projection);
    files.seal();
}

}  // namespace gm::grids
