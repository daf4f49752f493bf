// ESRI ASCII grids: the values as text rows, and the older ASCII header routines on a unit the
// caller opened.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/units.h"
#include "geometry/geometry.h"
#include "grids/gridfiles.h"
#include "grids/gridformats.h"
#include "grids/nodatamark.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/lineends.h"
#include "platform/parallel.h"

namespace gm::grids {

using platform::console;

namespace gridio {

namespace {
#ifdef GM_SANITIZER_THRESHOLDS
// Sanitizer builds read and write every grid on several cores, in small blocks and pieces, so
// that the small grids of the tests and fuzz inputs run the block and piece handling (lines cut
// by a block's end, lines longer than a block) under the sanitizers. Results are the same.
constexpr std::size_t kTextBlock = 4096;
constexpr std::size_t kPieceBytes = 1024;
std::size_t parallelFrom = 1;
#else
// Size of the blocks in which ASCII grids are read and written by one core.
constexpr std::size_t kTextBlock = std::size_t(4) << 20;
// Bytes a core takes of each block when several share the work (blocks of at least kTextBlock;
// two blocks are held, one worked on while the other is read or written).
constexpr std::size_t kPieceBytes = std::size_t(1) << 20;

// Value text of fewer bytes is read and written by one core: threads would cost more than they
// save.
std::size_t parallelFrom = kTextBlock;
#endif

// Chunks in which the text after the last row is passed over (usually nothing or a line end).
constexpr std::size_t kRestChunk = std::size_t(64) << 10;

// A buffer of n bytes that are not set first (every byte used is written before it is read).
struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t length = 0;
    explicit Block(std::size_t n) : bytes(std::make_unique_for_overwrite<char[]>(n)), length(n) {}
    char* data() { return bytes.get(); }
    std::size_t size() const { return length; }
};

// Width of the value fields: room for the widest whole part, the point, nd decimals and a blank.
// Cells written as the marker (values that are no finite number, and the cells without a value
// of a grid written with another NODATA value) count too.
int asciiFieldWidth(const ValueRange& range, int nd, const CellWriting& writing) {
    float greatest = range.greatest, smallest = range.smallest;
    if (range.nonFinite > 0 || writing.remarked) {
        greatest = std::max(greatest, writing.marker);
        smallest = std::min(smallest, writing.marker);
    }
    // A grid without any value is written with the narrowest fields.
    const float m = greatest < smallest ? 0.0f : std::max(greatest, std::fabs(smallest));
    return int(core::fixedLength(m, 0)) + nd + 2;
}

// Progress numbers of rows from `from` down to `to` (every 1000th row number).
void progressDown(int from, int to) {
    for (int i = from; i >= to; --i) rowProgress(i, 1000);
}

// The free-form reader of a file's text from its position on, in chunks of `chunk` bytes.
core::FreeFormChunkReader textFrom(platform::FileUnit& f, std::size_t chunk) {
    return core::FreeFormChunkReader([&f](char* dst, std::size_t max) { return f.readBlock(dst, max); },
                                     chunk);
}

// Where the first line that holds more than its row lies: the file position of the rest of that
// line (-1 while none), from which its line number is counted once the values are read.
constexpr int64_t kNoLongRow = -1;

// Counts a line whose row left items on it (`before` items had been passed over, `now` have): the
// first such line is the one at file position `at`.
void noteRowRest(int64_t before, int64_t now, int64_t at, int64_t& longRows, int64_t& firstLongAt) {
    if (now == before) return;
    if (longRows++ == 0) firstLongAt = at;
}

// The one-pass reader: a row is the next ncols values from the start of a line, over as many
// lines as it takes; the rest of its last line is passed over, and so is all that follows row 1
// (the lines whose row leaves items on them are counted, the first at `firstLongAt`, and so are
// the items after the line of row 1). Progress numbers are printed for the rows below
// `progressFrom` (those above were printed already).
AsciiRead readAsciiSequential(platform::FileUnit& f, Grid& values, int ncols, int nrows, int progressFrom,
                              float nodata, int64_t& firstLongAt) {
    const int64_t start = f.position();
    core::FreeFormChunkReader reader = textFrom(f, kTextBlock);
    AsciiRead got;
    int64_t rowItems = 0;
    for (int i = nrows; i >= 1; --i) {
        if (i < progressFrom) rowProgress(i, 1000);
        std::size_t done = 0;
        if (reader.readFloats(values.row(i), std::size_t(ncols), done) != core::Scan::value)
            gridDataFailure();
        got.replaced += replaceNonFinite(values.row(i), std::size_t(ncols), nodata);
        // The rest of the row's last line is passed over; the next row begins on a new line.
        const int64_t before = rowItems;
        const int64_t at = start + reader.consumed();
        reader.skipLine(rowItems);
        noteRowRest(before, rowItems, at, got.longRows, firstLongAt);
    }
    reader.skipRest(got.surplus);
    return got;
}

// The reader on every core, for the usual layout of one row a line: large blocks of whole lines,
// each cut into one piece of as many lines a core; line L of the values (from 0) is row
// nrows - L, and each line is scanned on its own as the one-pass reader scans it. While the
// cores scan a block, the next one is read. Returns false as soon as a line does not begin
// with ncols values (a wrapped row, an empty line, a bad item) or a CR alone follows them (a
// file whose lines end in CRs), the file ends before nrows lines, or a line is longer than a
// block: the caller then reads the values again with the
// one-pass reader, which gives the same values for any layout and the errors. `progressShown` is the lowest
// row whose progress number (if any) has been printed. Values that are no finite single-precision number are
// stored as nodata and counted in `result`, with the lines that hold items after their ncols values
// (the first at `firstLongAt`); `restFrom` is the file position after the line of row 1.
bool readAsciiParallel(platform::FileUnit& f, Grid& values, int ncols, int nrows, int& progressShown,
                       float nodata, AsciiRead& result, int64_t& restFrom, int64_t& firstLongAt) {
    const int workers = platform::workerCount();
    // Blocks no larger than the values (and one byte more, to see the end of the file).
    const std::size_t left = std::size_t(std::max<int64_t>(f.size() - f.position(), 0)) + 1;
    const std::size_t blockBytes =
        std::min(left, std::max<std::size_t>(kTextBlock, std::size_t(workers) * kPieceBytes));
    Block buffers[2] = {Block(blockBytes), Block(blockBytes)};
    int current = 0;
    bool fileEnded = false;
    auto readInto = [&](Block& buf, std::size_t at) {
        const std::size_t want = buf.size() - at;
        const std::size_t got = f.readBlock(buf.data() + at, want);
        if (got < want) fileEnded = true;
        return at + got;
    };
    int64_t blockStart = f.position();           // file position of the current block
    std::size_t have = readInto(buffers[0], 0);  // bytes in the current block
    int64_t lineBase = 0;                        // index of the block's first line
    std::vector<std::uint32_t> ends;             // the line ends of the current block
    while (lineBase < nrows) {
        if (have == 0) return false;
        const char* text = buffers[current].data();
        // Whole lines only, except at the end of the file, where the last line may lack its end.
        std::size_t usable = have;
        if (!fileEnded) {
            const void* nl = ::memrchr(text, '\n', have);
            if (nl == nullptr) return false;
            usable = std::size_t(static_cast<const char*>(nl) - text) + 1;
        }
        // The line ends of the block (a last line without its end ends at the block's end): one
        // quick pass here, so that the cores start at once on pieces of as many lines each.
        ends.clear();
        for (const char* p = text; p < text + usable;) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', std::size_t(text + usable - p)));
            const char* lineEnd = nl ? nl : text + usable;
            ends.push_back(std::uint32_t(lineEnd - text));
            p = lineEnd + 1;
        }
        const int64_t lines = int64_t(ends.size());
        // The start of a line cut by the block's end goes first into the other buffer, then the
        // next bytes of the file after it, read while the cores scan this block.
        Block& next = buffers[1 - current];
        const std::size_t carry = have - usable;
        std::memcpy(next.data(), text + usable, carry);
        std::size_t nextHave = carry;
        std::atomic<bool> ok{true};
        std::atomic<int64_t> bad{0};
        std::atomic<int64_t> longRows{0};
        std::atomic<int64_t> firstLong{std::numeric_limits<int64_t>::max()};
        platform::parallelRangesBeside(
            std::min<int64_t>(lines, nrows - lineBase), 1, platform::kNoScratch,
            [&](int64_t b, int64_t e) {
                const char* p = b == 0 ? text : text + ends[std::size_t(b - 1)] + 1;
                int64_t pieceBad = 0;
                int64_t pieceItems = 0;
                int64_t pieceLong = 0;
                int64_t pieceFirst = kNoLongRow;
                for (int64_t k = b; k < e; ++k) {
                    const char* end = text + ends[std::size_t(k)];
                    // Byte-order marks a line begins with are passed over, as the one-pass
                    // reader passes them.
                    p = end - platform::withoutMarksAtStart(std::string_view(p, std::size_t(end - p))).size();
                    core::FreeFormScanner scan(p, end, true);
                    std::size_t done = 0;
                    float* row = values.row(nrows - int(lineBase + k));
                    if (scan.scanFloats(row, std::size_t(ncols), done) != core::Scan::value) {
                        ok = false;
                        return;
                    }
                    // A CR alone after the values ends the line for the one-pass reader, whose next
                    // row begins after it: that reader decides. The CRs of a CRLF (or of CR CR LF)
                    // are the line's last bytes.
                    const char* rest = scan.position();
                    const char* lineEnd = end;
                    while (lineEnd > rest && lineEnd[-1] == '\r') --lineEnd;
                    if (std::memchr(rest, '\r', std::size_t(lineEnd - rest)) != nullptr) {
                        ok = false;
                        return;
                    }
                    pieceBad += replaceNonFinite(row, std::size_t(ncols), nodata);
                    const int64_t before = pieceItems;
                    scan.skipLine(pieceItems);
                    noteRowRest(before, pieceItems, blockStart + (rest - text), pieceLong, pieceFirst);
                    if (!ok) return;
                    p = end + 1;
                }
                bad += pieceBad;
                if (pieceLong == 0) return;
                longRows += pieceLong;
                // The pieces end in any order: the first line of all is the lowest position.
                int64_t seen = firstLong.load();
                while (pieceFirst < seen && !firstLong.compare_exchange_weak(seen, pieceFirst)) {
                }
            },
            [&] {
                if (!fileEnded && lineBase + lines < nrows) nextHave = readInto(next, carry);
            });
        if (!ok) return false;
        result.replaced += bad;
        if (longRows > 0) {
            // Blocks come in file order: a block's first line is the first of all if none came before.
            if (result.longRows == 0) firstLongAt = firstLong;
            result.longRows += longRows;
        }
        if (lineBase + lines >= nrows) {
            const std::uint32_t lastEnd = ends[std::size_t(nrows - 1 - lineBase)];
            restFrom = blockStart + int64_t(lastEnd) + (lastEnd < usable ? 1 : 0);
        }
        blockStart += int64_t(usable);
        const int lowest = int(std::max<int64_t>(nrows - (lineBase + lines) + 1, 1));
        progressDown(progressShown - 1, lowest);
        progressShown = lowest;
        lineBase += lines;
        current = 1 - current;
        have = nextHave;
        if (fileEnded && have == 0 && lineBase < nrows) return false;
    }
    return true;
}

// The line (from 1) of the text on `f` that holds the byte at file position `at`, with the line
// ends of the readers (LF, CRs and a LF, a CR alone). Counted only for a warning: the text up to
// `at` is read again, one line end at a time.
int64_t lineAt(platform::FileUnit& f, int64_t at) {
    f.rewind();
    const int64_t start = f.position();
    core::FreeFormChunkReader reader = textFrom(f, kRestChunk);
    int64_t line = 1;
    while (reader.skipLine() && start + reader.consumed() <= at) ++line;
    return line;
}

// The one-pass writer: fields into one buffer, written out when the next might not fit.
void writeAsciiSequential(platform::FileUnit& f, const Grid& values, int ncols, int nrows, int nw, int nd,
                          const CellWriting& written) {
    // One field and a line end always fit; the buffer is written out when the next might not. It
    // is no larger than the whole text of a small grid (an operation writing many small grids
    // would otherwise clear a full block for each).
    const std::size_t text =
        std::size_t(std::max(nrows, 0)) * (std::size_t(std::max(ncols, 0)) * std::size_t(nw) + 1) + 1;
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
        const int64_t first = int64_t(nrows - i) * ncols;
        for (int j = 0; j < ncols; ++j) {
            if (p > limit) flush();
            p = core::writeFixed(p, written(row[j], first + j), nw, nd);
        }
        if (p > limit) flush();
        *p++ = '\n';
    }
    flush();
}

// The writer on every core: every field is exactly nw characters, so a row is ncols x nw + 1
// bytes; a block of rows is formatted by the cores into its place in a buffer while the block
// before it is written from the other buffer.
void writeAsciiParallel(platform::FileUnit& f, const Grid& values, int ncols, int nrows, int nw, int nd,
                        std::size_t rowBytes, const CellWriting& written) {
    const std::size_t blockRows =
        std::max<std::size_t>(std::size_t(platform::workerCount()) * kPieceBytes / rowBytes, 1);
    const std::size_t blockBytes = std::min(blockRows, std::size_t(nrows)) * rowBytes;
    Block buffers[2] = {Block(blockBytes), Block(blockBytes)};
    // Rows top down to top - count + 1 into buf.
    auto format = [&](char* out, int top, int count) {
        return [=, &values, &written](int64_t b, int64_t e) {
            for (int64_t r = b; r < e && r < count; ++r) {
                const float* row = values.row(top - int(r));
                const int64_t first = int64_t(nrows - (top - int(r))) * ncols;
                char* p = out + std::size_t(r) * rowBytes;
                for (int j = 0; j < ncols; ++j) p = core::writeFixed(p, written(row[j], first + j), nw, nd);
                *p = '\n';
            }
        };
    };
    int top = nrows;
    int count = int(std::min<std::size_t>(blockRows, std::size_t(top)));
    int current = 0;
    platform::parallelRanges(count, 1, platform::kNoScratch, format(buffers[0].data(), top, count));
    while (count > 0) {
        const int nextTop = top - count;
        const int nextCount = int(std::min<std::size_t>(blockRows, std::size_t(std::max(nextTop, 0))));
        auto writeThis = [&] {
            progressDown(top, top - count + 1);
            f.writeBlock(buffers[current].data(), std::size_t(count) * rowBytes);
        };
        if (nextCount > 0)
            platform::parallelRangesBeside(nextCount, 1, platform::kNoScratch,
                                           format(buffers[1 - current].data(), nextTop, nextCount),
                                           writeThis);
        else
            writeThis();
        top = nextTop;
        count = nextCount;
        current = 1 - current;
    }
}

}  // namespace

void setAsciiParallelFrom(std::size_t bytes) { parallelFrom = bytes; }
std::size_t asciiParallelFrom() { return parallelFrom; }

AsciiRead readAsciiValues(int unit, Grid& values, int ncols, int nrows, float nodata) {
    console().line("\nReading ASCII grid...");
    platform::FileUnit& f = core::unitFile(unit);
    int progressShown = nrows + 1;
    const int64_t start = f.position();
    const bool small = f.size() - start < int64_t(parallelFrom);
    AsciiRead got;
    int64_t restFrom = 0;
    int64_t firstLongAt = kNoLongRow;
    if (platform::workerCount() == 1 || small ||
        !readAsciiParallel(f, values, ncols, nrows, progressShown, nodata, got, restFrom, firstLongAt)) {
        f.seek(start);
        firstLongAt = kNoLongRow;
        got = readAsciiSequential(f, values, ncols, nrows, progressShown, nodata, firstLongAt);
    } else {
        // The lines after row 1 are passed over as the one-pass reader passes them over.
        f.seek(restFrom);
        textFrom(f, kRestChunk).skipRest(got.surplus);
    }
    if (got.longRows > 0) got.firstLongRow = lineAt(f, firstLongAt);
    console().newline();
    return got;
}

ValueRange valueRange(const Grid& values, float nodata, double near) {
    // Each core scans a piece; the pieces' ranges are combined after.
    std::vector<ValueRange> pieces(static_cast<std::size_t>(platform::workerCount()));
    std::atomic<std::size_t> next{0};
    const float* data = values.data();
    const double centre = nodata;
    platform::parallelRanges(values.size(), int64_t(1) << 20, platform::kNoScratch,
                             [&](int64_t b, int64_t e) {
                                 ValueRange r;
                                 for (int64_t c = b; c < e; ++c) {
                                     const float v = data[c];
                                     if (!std::isfinite(v)) {
                                         ++r.nonFinite;
                                         continue;
                                     }
                                     r.greatest = std::max(r.greatest, v);
                                     r.smallest = std::min(r.smallest, v);
                                     r.nearNodata += (v != nodata) & (std::fabs(double(v) - centre) <= near);
                                 }
                                 pieces[next++] = r;
                             });
    ValueRange all;
    for (const ValueRange& r : pieces) {
        all.greatest = std::max(all.greatest, r.greatest);
        all.smallest = std::min(all.smallest, r.smallest);
        all.nonFinite += r.nonFinite;
        all.nearNodata += r.nearNodata;
    }
    return all;
}

void writeAsciiValues(int unit, const Grid& values, int ncols, int nrows, int decimals,
                      const ValueRange& range, const CellWriting& written) {
    const int nd = decimals >= 0 ? decimals : 3;
    const int nw = asciiFieldWidth(range, nd, written);
    console().line("\nWriting ASC grid...");
    platform::FileUnit& f = core::unitFile(unit);
    const std::size_t rowBytes = std::size_t(std::max(ncols, 0)) * std::size_t(nw) + 1;
    if (platform::workerCount() > 1 && rowBytes <= kTextBlock && nrows > 0 &&
        rowBytes * std::size_t(nrows) >= parallelFrom)
        writeAsciiParallel(f, values, ncols, nrows, nw, nd, rowBytes, written);
    else
        writeAsciiSequential(f, values, ncols, nrows, nw, nd, written);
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
                   double& yllcorner, float& cellsize, float& NODATA_value, bool* classified, int* nClasses) {
    console().line("\nReading Header for: " + std::string(core::withoutTrailingBlanks(name)));
    platform::FileUnit& f = core::unitFile(unit);
    auto readValue = [&](const std::string& line, std::size_t from, auto& target) {
        const std::string_view text =
            from < line.size() ? std::string_view(line).substr(from) : std::string_view();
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
        const platform::IoStatus st = f.readLineView(view);
        if (st == platform::IoStatus::End) break;
        if (st == platform::IoStatus::Error) {
            console().line("\nERROR - Reading grid header line from " +
                           std::string(core::withoutTrailingBlanks(name)));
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
            NODATA_value = markerOfHeader(NODATA_value);
        } else if (classified != nullptr && core::FLAGEXISTS(line, "nClasses")) {
            readValue(line, 8, *nClasses);
            // The class table follows; it is passed over and ends the header.
            for (int k = 0; k < *nClasses; ++k) {
                if (f.readLineView(view) != platform::IoStatus::Ok) {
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
    platform::FileUnit& f = core::unitFile(unit);
    f.writeLine("ncols" + core::formatInteger(ncols, 10));
    f.writeLine("nrows" + core::formatInteger(nrows, 10));
    auto fixedLine = [&f](std::string line, double v, int w, int d) {
        core::appendFixedSpacedOrFull(line, v, w, d);
        f.writeLine(line);
    };
    fixedLine("xllcorner", xllcorner, 16, 3);
    fixedLine("yllcorner", yllcorner, 16, 3);
    fixedLine("cellsize", cellsize, 8, 2);
}

void WRITECLASSGRIDLEGEND(int unit, std::span<const ValueClass> classes) {
    platform::FileUnit& f = core::unitFile(unit);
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
    platform::FileUnit& f = core::unitFile(unit);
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
        const int64_t first = int64_t(classes.nrows() - i) * ncols;
        const ValueNotes* notes = classes.notes();
        for (int j = 0; j < ncols; ++j) {
            const float v = row[j];
            // A class number equal to NODATA_value is noted as a class (valuenotes.h).
            const bool none = v == NODATA_value && !(notes != nullptr && notes->noted(first + j));
            p = core::writeInteger(p, none ? 0 : geometry::truncCell(v), kWidth);
        }
        *p++ = '\n';
    }
    f.writeBlock(buf.data(), std::size_t(p - buf.data()));
}

}  // namespace gm::grids
