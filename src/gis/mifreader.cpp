// MIF/MID reader.
#include "gis/mifreader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/charsets.h"
#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/freeform.h"
#include "core/messages.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/units.h"
#include "gis/mifheader.h"
#include "platform/console.h"
#include "platform/files.h"

namespace gm::gis {

namespace {

constexpr std::size_t kMifLineCut = 1000;   // characters of a .mif line that are looked at
constexpr std::size_t kMifNameLength = 32;  // characters of an attribute name
constexpr std::size_t kKeyLength = 16;      // characters of an object line's key
constexpr int kMaxOpenRetries = 1000;       // reopenings asked for by the save-date check

// The object keywords in the order they are tested, with the kind flag each one sets.
struct ObjectKeyword {
    std::string_view word;
    bool GisObject::*flag;  // nullptr: COLLECTION, which is refused
};
constexpr ObjectKeyword kObjectKeywords[] = {
    {"POINT", &GisObject::point},
    {"PLINE MULTIPLE", &GisObject::plineMultiple},
    {"PLINE", &GisObject::pline},
    {"LINE", &GisObject::line},
    {"REGION", &GisObject::region},
    {"MULTIPOINT", &GisObject::multiPoint},
    {"NONE", &GisObject::none},
    {"RECT", &GisObject::rect},
    {"ROUNDRECT", &GisObject::roundRect},
    {"TEXT", &GisObject::text},
    {"ARC", &GisObject::arc},
    {"ELLIPSE", &GisObject::ellipse},
    {"COLLECTION", nullptr},
};
constexpr std::string_view kCentreKeyword = "CENTER";
// The keyword of a polyline whose sections each give their vertex count on a line of their own.
constexpr std::string_view kPlineMultipleKeyword = "PLINE MULTIPLE";

std::string_view cutLine(std::string_view line) {
    return line.size() > kMifLineCut ? line.substr(0, kMifLineCut) : line;
}

// Position (0-based) of the first character that is neither a blank nor a tab, at most the
// last non-blank character.
std::size_t keyStart(std::string_view line) {
    std::size_t last = core::withoutTrailingBlanks(line).size();
    std::size_t pos = 0;
    while (pos + 1 < last && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    return pos;
}

// Whether the key of 16 characters taken at pos (blank-padded, letters in upper case) begins
// with the keyword.
bool keyBeginsWith(std::string_view line, std::size_t pos, std::string_view word) {
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = (i < kKeyLength && pos + i < line.size()) ? core::upperChar(line[pos + i]) : ' ';
        if (c != word[i]) return false;
    }
    return true;
}

// The object keyword that the key at pos begins with, or nullptr.
const ObjectKeyword* matchObjectKeyword(std::string_view line, std::size_t pos) {
    for (const ObjectKeyword& k : kObjectKeywords) {
        if (keyBeginsWith(line, pos, k.word)) return &k;
    }
    return nullptr;
}

[[noreturn]] void corrupted() {
    gisFatal("ERROR 0308 - Reading .mif file.  Check file format is not corrupted.");
}
[[noreturn]] void unexpectedEnd() { gisFatal("ERROR 0309 - Unexpected end of .mif file encountered."); }
[[noreturn]] void readFailure(platform::IoStatus status) {
    if (status == platform::IoStatus::End) unexpectedEnd();
    corrupted();
}
void checkList(const core::ListRead& read) {
    if (read.status == core::ListStatus::missing) unexpectedEnd();
    if (read.status == core::ListStatus::bad) corrupted();
}

// A count read in free form from a text.
int readCount(std::string_view text) {
    int n = 0;
    checkList(core::readList(text, n));
    return n;
}

// The next line of the file (its first 1000 characters); the end of the file or a failed read
// end the run.
std::string_view nextLine(platform::FileUnit& file) {
    std::string_view line;
    platform::IoStatus status = file.readLineView(line);
    if (status != platform::IoStatus::Ok) readFailure(status);
    return cutLine(line);
}

// A coordinate pair as the file holds it, read through the header's Transform clause. A clause
// that takes a finite pair beyond the range of numbers ends the run naming the clause.
void applyTransform(const MifTransform& t, double& x, double& y) {
    if (!t.given) return;
    const bool finite = std::isfinite(x) && std::isfinite(y);
    x = x * t.xMultiplier + t.xDisplacement;
    y = y * t.yMultiplier + t.yDisplacement;
    if (finite && !(std::isfinite(x) && std::isfinite(y))) {
        gisFatal("ERROR - " + t.where + ", takes a coordinate of the file beyond the range of numbers.");
    }
}

// x and y read in free form from the file (one list that may run over several lines), as the
// file gives them: an item left empty keeps the value it holds.
void readFileVertex(platform::FileUnit& file, double& x, double& y) {
    double v[2] = {x, y};
    int got = 0;
    while (got < 2) {
        core::FreeFormScanner scan(nextLine(file));
        bool lineDone = false;
        while (got < 2 && !lineDone) {
            switch (scan.scanDouble(v[got])) {
                case core::Scan::value:
                case core::Scan::null: ++got; break;
                case core::Scan::slash: got = 2; break;
                case core::Scan::end:
                case core::Scan::needMore: lineDone = true; break;
                case core::Scan::bad: corrupted();
            }
        }
    }
    x = v[0];
    y = v[1];
}

void skipLines(platform::FileUnit& file, int64_t n) {
    for (int64_t i = 0; i < n; ++i) nextLine(file);
}

void checkNodes(int64_t requested, int maxNodes, std::string_view counted) {
    mifNodeLimitError(static_cast<int>(std::min<int64_t>(requested, INT_MAX)), maxNodes, counted);
}

// The places of the caller's vectors x and y that an object's coordinates go to (index i holds
// position i+1), each pair read through the layer's Transform clause. Without a clause a pair is
// read into its place as it stands: an item the file leaves empty keeps what the place holds.
// Under a clause the pair is read as the file gives it and handed out through the clause, so an
// empty item keeps the file's value read into that place before (the clause's rawX, rawY), not
// the value handed out; a place the caller has set since (or one the reader never filled) holds
// the caller's value, which an empty item keeps as the file's. Every coordinate thus passes the
// clause once. Every pair the reader puts in the vectors goes through take() or copy().
class Places {
public:
    Places(MifTransform& t, std::vector<double>& x, std::vector<double>& y) : t_(t), x_(x), y_(y) {}

    // Room for indexes 0..n-1.
    void room(int64_t n) {
        const auto size = static_cast<std::size_t>(n);
        if (x_.size() < size) x_.resize(size);
        if (y_.size() < size) y_.resize(size);
        if (!t_.given || t_.rawX.size() >= size) return;
        // A place the reader has not filled matches no value handed out.
        const double none = std::numeric_limits<double>::quiet_NaN();
        t_.rawX.resize(size);
        t_.rawY.resize(size);
        t_.outX.resize(size, none);
        t_.outY.resize(size, none);
    }

    // The file's pair that index i holds before it is read again (see above).
    void before(int64_t i, double& x, double& y) const {
        const auto k = static_cast<std::size_t>(i);
        x = x_[k];
        y = y_[k];
        if (!t_.given) return;
        if (x == t_.outX[k]) x = t_.rawX[k];
        if (y == t_.outY[k]) y = t_.rawY[k];
    }

    // Index i takes the file's pair (x, y), through the clause.
    void take(int64_t i, double x, double y) {
        const auto k = static_cast<std::size_t>(i);
        double outX = x, outY = y;
        applyTransform(t_, outX, outY);
        x_[k] = outX;
        y_[k] = outY;
        if (!t_.given) return;
        t_.rawX[k] = x;
        t_.rawY[k] = y;
        t_.outX[k] = outX;
        t_.outY[k] = outY;
    }

    // The file's next vertex into index i.
    void read(platform::FileUnit& file, int64_t i) {
        double x = 0.0, y = 0.0;
        before(i, x, y);
        readFileVertex(file, x, y);
        take(i, x, y);
    }

    // Index `to` takes what index `from` holds.
    void copy(int64_t to, int64_t from) { copy(to, from, from); }

    // Index `to` takes the x that index fromX holds and the y that index fromY holds.
    void copy(int64_t to, int64_t fromX, int64_t fromY) {
        const auto t = static_cast<std::size_t>(to);
        const auto fx = static_cast<std::size_t>(fromX), fy = static_cast<std::size_t>(fromY);
        x_[t] = x_[fx];
        y_[t] = y_[fy];
        if (!t_.given) return;
        t_.rawX[t] = t_.rawX[fx];
        t_.rawY[t] = t_.rawY[fy];
        t_.outX[t] = t_.outX[fx];
        t_.outY[t] = t_.outY[fy];
    }

    double x(int64_t i) const { return x_[static_cast<std::size_t>(i)]; }
    double y(int64_t i) const { return y_[static_cast<std::size_t>(i)]; }

private:
    MifTransform& t_;
    std::vector<double>& x_;
    std::vector<double>& y_;
};

// A polyline section of n vertex lines into positions 1..n (all vertices), or its first vertex
// into position 1 and the other lines skipped.
void readSection(platform::FileUnit& file, Places& places, int n, int maxNodes, int& nNodes,
                 bool allVertices) {
    if (n < 0) corrupted();
    nNodes = n;
    if (allVertices) {
        checkNodes(n, maxNodes, gisPartCounted());
        places.room(n);
        for (int p = 0; p < n; ++p) places.read(file, p);
        return;
    }
    if (n == 0) return;
    places.room(1);
    places.read(file, 0);
    skipLines(file, n - 1);
}

// The rings of a region, in the region layout (all vertices), or counted with only the first
// vertex of the first ring read (and each ring's last vertex, to tell whether it is closed). A
// ring whose last vertex differs from its first is closed by its first vertex, as GDAL reads it,
// and counts one node more.
void readRegion(platform::FileUnit& file, const MifTransform& t, Places& places, GisObject& object,
                int maxNodes, int& nNodes, bool allVertices) {
    int64_t total = 0;
    // Counting only: the first and last vertex of each ring, as the file gives them.
    double firstX = 0.0, firstY = 0.0, lastX = 0.0, lastY = 0.0;
    for (int k = 1; k <= object.nr; ++k) {
        int n = readCount(nextLine(file));
        if (n < 1) corrupted();
        const int64_t start = total + 1;  // s(k)
        total += static_cast<int64_t>(n) + 1;
        if (allVertices) {
            // Each ring as a GIS counts it: its points, closed on its first.
            checkNodes(total, maxNodes, gisRingsCounted(k, total - k, k == object.nr));
            places.room(total);
            for (int64_t p = start; p < total; ++p) places.read(file, p - 1);
            const int64_t last = total - 1;
            if (n >= 2 &&
                (places.x(last - 1) != places.x(start - 1) || places.y(last - 1) != places.y(start - 1))) {
                ++total;
                checkNodes(total, maxNodes, gisRingsCounted(k, total - k, k == object.nr));
                places.room(total);
                places.copy(last, start - 1);
            }
            // The extra position repeats the ring's second vertex (its only one for a ring of
            // one vertex).
            const int64_t copy = n >= 2 ? start + 1 : start;
            places.copy(total - 1, copy - 1);
            object.part(k) = static_cast<int>(total - 1);
            continue;
        }
        readFileVertex(file, firstX, firstY);
        if (k == 1) {
            places.room(1);
            places.take(0, firstX, firstY);
        }
        if (n < 2) continue;
        skipLines(file, n - 2);
        readFileVertex(file, lastX, lastY);
        // Told apart as the vertices are handed out, as with all vertices.
        double fx = firstX, fy = firstY, lx = lastX, ly = lastY;
        applyTransform(t, fx, fy);
        applyTransform(t, lx, ly);
        if (lx != fx || ly != fy) ++total;
    }
    if (total < 5) gisFatal("ERROR 0318 - Less than 5 points for Region object in mif file.");
    nNodes = static_cast<int>(total);
}

// After a region: passes over its style lines and takes a Center line among them; stops before
// the next object's keyword line (stepping back onto it) or at the end of the file.
void readRegionCentre(platform::FileUnit& file, const MifTransform& t, bool& centreMissing, double& xRef,
                      double& yRef) {
    for (;;) {
        std::string_view line;
        platform::IoStatus status = file.readLineView(line);
        if (status == platform::IoStatus::End) return;
        if (status != platform::IoStatus::Ok) corrupted();
        line = cutLine(line);
        std::size_t pos = keyStart(line);
        if (matchObjectKeyword(line, pos)) {
            file.backspace();
            return;
        }
        if (keyBeginsWith(line, pos, kCentreKeyword)) {
            double c[2] = {0.0, 0.0};
            if (core::readDoubles(line.substr(pos + kCentreKeyword.size()), c, 2)) {
                applyTransform(t, c[0], c[1]);
                xRef = c[0];
                yRef = c[1];
                centreMissing = false;
            }
        }
    }
}

// The delimiter of a header's Delimiter line (a character in double quotes), if it is one.
void noteDelimiter(std::string_view line, char& delimiter) {
    std::string text = core::TRIMF(line);
    constexpr std::string_view word = "DELIMITER";
    if (text.size() < word.size() || core::UPPERCASE(text.substr(0, word.size())) != word) return;
    std::string value = core::TRIMF(std::string_view(text).substr(word.size()));
    if (value.size() == 3 && value[0] == '"' && value[2] == '"') delimiter = value[1];
}

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// Characters that make a free-form read take an unquoted value as something else: separators
// (blank, tab, comma), the slash that ends a list, and the quote characters that open a text.
constexpr std::string_view kQuotedIfHeld = " \t,\"'/";
// The same but the comma: a comma-delimited line without any of these is taken as it stands.
constexpr std::string_view kQuotedIfHeldButComma = " \t\"'/";

// The name of a MapInfo layer without its .mif or .mid extension: the base of both files.
std::string mifBaseName(std::string_view fileName) {
    std::string name = core::TRIMF(fileName);
    const std::string ext = core::FILEEXT(name).substr(0, 4);
    if (ext == ".mif" || ext == ".mid") name = core::FILENAMEPATH(name);
    return name;
}

}  // namespace

std::string mifInputFile(std::string_view fileName) {
    return platform::resolveExistingPath(mifBaseName(fileName) + ".mif");
}

void OpenmifFile(std::string_view fileName, int& mifUnit, int& midUnit, std::string_view mode,
                 bool allowDbfCsv) {
    GisLayerCommon& g = gisCommon();
    const bool input = core::TRIMF(mode) == "I";
    for (int attempt = 0; attempt < kMaxOpenRetries; ++attempt) {
        mifUnit = 0;
        midUnit = 0;
        std::string name = core::TRIMF(fileName);
        std::string second;
        bool isMid = false;
        if (!allowDbfCsv) {
            name = mifBaseName(fileName);
            core::OPENFREEUNIT(mifUnit, mode, input ? mifInputFile(fileName) : name + ".mif");
            if (input && !core::BLANK(std::string_view(g.mifProjectionRef))) {
                std::string coordSys = gisNormaliseProjection(core::TRIMF(mifFindCoordSys(mifUnit)));
                core::unitFile(mifUnit).rewind();
                if (coordSys != g.mifProjectionRef) {
                    const std::string text =
                        " 0305 - Projection of .mif file is different to that specified by the MI "
                        "Projection == command.";
                    if (g.gisProjectionError) {
                        core::setMessageLine(1, "ERROR" + text);
                        core::setMessageLine(
                            2, "Use \"MI Projection Check == WARNING\" to change message to a WARNING.");
                        core::DMESSAGE(1);
                        core::EXITS();
                    }
                    core::setMessageLine(1, "WARNING" + text);
                    core::DMESSAGE(0);
                }
            }
            second = name + ".mid";
            isMid = true;
        } else {
            second = name;
            isMid = core::FILEEXT(name).substr(0, 4) == ".mid";
        }
        if (input) second = platform::resolveExistingPath(second);
        core::OPENFREEUNIT(midUnit, mode, second);
        if (!(input && g.gisSaveDateCheck && isMid)) return;
        std::string tabName = core::FILENAMEPATH(second) + g.gisTabExtension;
        if (core::CHECKMISAVEDATE(second, tabName, mifUnit, midUnit, g.gisSaveDateError, g.gisLogUnit)) {
            return;
        }
    }
}

void mifReadHeader(GisLayerHeader& header) {
    if (header.mifUnit < 1) return;
    platform::FileUnit& file = core::unitFile(header.mifUnit);
    file.rewind();
    header.mifDelimiter = ',';
    header.charset = {};
    header.mifTransform = {};
    std::string line;
    // The header lines outside the attribute block, numbered from the file's first line: a
    // Transform line may stand before the "Columns" line or after the attribute lines.
    int lineNumber = 0;
    auto noteTransform = [&](std::string_view l) {
        ++lineNumber;
        mifReadTransform(cutLine(l), lineNumber, file.name(), header.mifTransform);
    };
    FlagSearch columns = findLineWithFlag(file, "Columns", kMifLineCut, line, [&](std::string_view l) {
        noteDelimiter(l, header.mifDelimiter);
        if (!header.charset.declared()) header.charset = core::mifCharsetOfLine(l, file.name());
        noteTransform(l);
    });
    if (columns == FlagSearch::failed) {
        gisFatal("ERROR 0315 - Could not find start of attribute definitions in .mif file");
    }
    std::string_view text = cutLine(line);
    int count = 0;
    if (text.size() <= 7 || !core::readList(text.substr(7), count)) {
        gisFatal("ERROR 0314 - Could not read number of attributes in .mif file");
    }
    if (count < 1) gisFatal("ERROR 0319 - No attributes specified in .mif file.");
    if (count > kMaxGisAttributes) {
        gisFatal("ERROR - The .mif file declares " + core::AINTEGER(count) + " attributes; at most " +
                 core::AINTEGER(kMaxGisAttributes) + " are supported.");
    }
    header.nAttr = count;
    header.attrName.assign(static_cast<std::size_t>(count), std::string());
    header.attrType.assign(static_cast<std::size_t>(count), std::string());
    std::string listing = core::AINTEGER(count) + " MIF Fields: Name [#/Type]: ";
    for (int i = 0; i < count; ++i) {
        if (file.readLine(line) != platform::IoStatus::Ok) {
            gisFatal("ERROR 0316 - Could not read attribute definitions in .mif file");
        }
        ++lineNumber;
        std::string& name = header.attrName[static_cast<std::size_t>(i)];
        std::string& type = header.attrType[static_cast<std::size_t>(i)];
        // The name cut to its 32 characters between two letters of the header's set; shown in
        // UTF-8.
        mifSplitAttributeLine(cutLine(line), name, type, std::string::npos, 24);
        core::cutInCharset(name, header.charset, kMifNameLength);
        listing += core::textInUtf8(name, header.charset) + " [" + core::AINTEGER(i + 1) + "/" + type + "]  ";
    }
    platform::console().line(listing);
    if (gisCommon().gisLogUnit > 0) core::unitFile(gisCommon().gisLogUnit).writeLine(listing);
    if (findLineWithFlag(file, "Data", kMifLineCut, line, noteTransform) != FlagSearch::found) {
        gisFatal("ERROR 0313 - Could not find start of \"Data\" block in .mif file.");
    }
}

bool mifReadObjectType(int mifUnit, std::string& line, std::string& rest, GisObject& object) {
    platform::FileUnit& file = core::unitFile(mifUnit);
    line.clear();
    bool found = false;
    std::size_t pos = 0;
    while (!found && !file.atEnd()) {
        platform::IoStatus status = file.readLine(line);
        if (status == platform::IoStatus::End) {
            gisFatal("ERROR 0322 - End of .mif file encountered whilst reading object type.");
        }
        if (status != platform::IoStatus::Ok) gisFatal("ERROR 0321 - Reading .mif file object type.");
        if (line.size() > kMifLineCut) line.resize(kMifLineCut);
        pos = keyStart(line);
        const ObjectKeyword* keyword = matchObjectKeyword(line, pos);
        object.center = false;
        if (keyword) {
            if (!keyword->flag) {
                gisFatal(
                    "ERROR 0303 - MIF \"Collection\" objects not supported.  Delete or disaggregate "
                    "object.");
            }
            object.*(keyword->flag) = true;
            object.keyword = std::string(keyword->word);
            pos += keyword->word.size();
            std::string_view after = std::string_view(line).substr(std::min(pos, line.size()));
            if (object.multiPoint || object.plineMultiple) object.itemCount = readCount(after);
            if (object.plineMultiple && object.itemCount == 1) {
                // A polyline of one section (as GDAL writes every line of a layer promoted to
                // multilinestrings) is the polyline of that section; the keyword stays as written.
                object.plineMultiple = false;
                object.pline = true;
            }
            if (object.region) {
                object.nr = readCount(after);
                if (object.nr > kMaxGisParts) {
                    gisFatal("ERROR 0304 - Exceeded maximum number of polygons in region below of " +
                                 core::AINTEGER(kMaxGisParts),
                             core::withoutTrailingBlanks(line));
                }
            }
            found = true;
        } else if (keyBeginsWith(line, pos, kCentreKeyword)) {
            object.center = true;
            object.keyword = std::string(kCentreKeyword);
            pos += kCentreKeyword.size();
        }
    }
    rest.assign(std::string_view(line).substr(std::min(pos, line.size())));
    return found;
}

bool mifReadObject(int mifUnit, MifTransform& transform, std::string& rest, GisObject& object,
                   std::vector<double>& x, std::vector<double>& y, int maxNodes, int& nNodes,
                   bool& centreMissing, double& xRef, double& yRef, bool allVertices) {
    platform::FileUnit& file = core::unitFile(mifUnit);
    Places places(transform, x, y);
    object.geometryDone = false;
    nNodes = 0;
    if (object.point || object.multiPoint) {
        places.room(1);
        if (object.multiPoint || core::BLANK(std::string_view(rest))) {
            places.read(file, 0);
        } else {
            double v[2] = {0.0, 0.0};
            places.before(0, v[0], v[1]);
            checkList(core::readDoubles(rest, v, 2));
            places.take(0, v[0], v[1]);
        }
        // Read with all vertices, a point is handed out twice (gisReadObject): position 2 holds
        // the copy, with the file's pair kept under it.
        if (allVertices) {
            places.room(2);
            places.copy(1, 0);
        }
        nNodes = 1;
    } else if (object.line || object.rect || object.roundRect) {
        double v[4] = {0.0, 0.0, 0.0, 0.0};
        checkList(core::readDoubles(rest, v, 4));
        places.room(2);
        places.take(0, v[0], v[1]);
        places.take(1, v[2], v[3]);
        nNodes = 2;
    } else if (object.ellipse || object.arc) {
        return true;
    } else if (object.pline || object.plineMultiple) {
        // A PLINE MULTIPLE (one of one section too, typed as a pline) gives its next section's
        // count on the line after.
        if (object.keyword == kPlineMultipleKeyword) rest.assign(nextLine(file));
        readSection(file, places, readCount(rest), maxNodes, nNodes, allVertices);
    } else if (object.region) {
        readRegion(file, transform, places, object, maxNodes, nNodes, allVertices);
        object.geometryDone = true;
        readRegionCentre(file, transform, centreMissing, xRef, yRef);
        return true;
    } else {
        return true;  // TEXT, NONE and no kind: no coordinates
    }
    object.geometryDone = true;
    return true;
}

void mifRectCorners(MifTransform& transform, std::vector<double>& x, std::vector<double>& y) {
    Places places(transform, x, y);
    places.room(6);
    // The indexes of the smaller and the larger of the two values read, as std::min and std::max
    // take them (the first on a tie).
    const int xMin = x[1] < x[0] ? 1 : 0, xMax = x[0] < x[1] ? 1 : 0;
    const int yMin = y[1] < y[0] ? 1 : 0, yMax = y[0] < y[1] ? 1 : 0;
    // The corners that need only the two read first, then those that are copies of them.
    places.copy(2, xMax, yMax);
    places.copy(3, xMin, yMax);
    places.copy(4, xMin, yMin);
    places.copy(5, xMax, yMin);
    places.copy(0, 4);
    places.copy(1, 5);
}

bool mifNodeLimitError(int requested, int limit, std::string_view counted) {
    if (requested <= limit) return false;
    gisFatalLines("ERROR 0310 - Exceeded number of allowable nodes in a single polyline or region.",
                  "             Requested" + core::formatInteger(requested, 8) + "        Limit" +
                      core::formatInteger(limit, 8),
                  gisObjectBeingRead(counted));
}

bool mifReadRecord(const GisLayerHeader& header, std::string& line) {
    std::string_view midLine;
    if (core::unitFile(header.midUnit).readLineView(midLine) != platform::IoStatus::Ok) return false;
    mifRecordToDataLine(midLine, header.mifDelimiter, line);
    return true;
}

void mifRecordToDataLine(std::string_view midLine, char delimiter, std::string& dataLine) {
    if (delimiter == ',' && midLine.find_first_of(kQuotedIfHeldButComma) == std::string_view::npos) {
        dataLine.assign(midLine);
        return;
    }
    dataLine.clear();
    const std::size_t n = midLine.size();
    std::size_t i = 0;
    for (;;) {
        std::size_t j = i;
        while (j < n && midLine[j] != delimiter && isBlankOrTab(midLine[j])) ++j;
        std::size_t end;  // the delimiter after the value, or n
        if (j < n && midLine[j] == '"') {
            // Quoted: up to the closing quote (a doubled quote inside stands for one), kept as it
            // stands together with anything up to the delimiter.
            std::size_t k = j + 1;
            while (k < n) {
                if (midLine[k] == '"') {
                    if (k + 1 < n && midLine[k + 1] == '"') {
                        k += 2;
                        continue;
                    }
                    break;
                }
                ++k;
            }
            end = k < n ? midLine.find(delimiter, k + 1) : n;
            if (end == std::string_view::npos) end = n;
            dataLine.append(midLine.substr(i, end - i));
        } else {
            end = midLine.find(delimiter, i);
            if (end == std::string_view::npos) end = n;
            std::string_view value = midLine.substr(i, end - i);
            std::size_t first = 0;
            std::size_t last = value.size();
            while (first < last && isBlankOrTab(value[first])) ++first;
            while (last > first && isBlankOrTab(value[last - 1])) --last;
            std::string_view text = value.substr(first, last - first);
            if (text.find_first_of(kQuotedIfHeld) == std::string_view::npos) {
                dataLine.append(value);
            } else {
                dataLine.push_back('"');
                for (char c : text) {
                    if (c == '"') dataLine.push_back('"');
                    dataLine.push_back(c);
                }
                dataLine.push_back('"');
            }
        }
        if (end >= n) break;
        dataLine.push_back(',');
        i = end + 1;
    }
}

}  // namespace gm::gis
