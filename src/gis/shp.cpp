// The geometry files of shapefile layers: .shp, .shx and .prj.
#include "gis/shp.h"

#include <algorithm>
#include <cfloat>
#include <climits>

#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/say.h"
#include "core/text.h"
#include "core/units.h"
#include "gis/bytes.h"
#include "gis/shpcommon.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/outputs.h"

namespace gm::gis {

namespace {

constexpr int kHeaderBytes = 100;

SlotSets<GisLayerFiles>& shapeSets() {
    static SlotSets<GisLayerFiles> sets;
    return sets;
}

std::string count(std::int64_t n) { return core::AINTEGER8(n); }

// Whether a mode code (with or without its trailing blank) is the given two-character code.
bool isMode(std::string_view mode, std::string_view code) {
    std::string m(mode.substr(0, 2));
    if (m.size() < 2) m.resize(2, ' ');
    return m == code;
}

// The name of an existing companion file (exact name first, then ignoring case); empty when
// there is none.
std::string existingCompanion(std::string_view name) {
    std::string found = platform::resolveExistingPath(name);
    return platform::fileExists(found) ? found : std::string();
}

// The first line of a .cpg (its character set), trimmed; empty when there is no such file.
// `found`: the name of the file read, as found; empty when there is none.
std::string readCodePageFile(const std::string& name, std::string& found) {
    found = existingCompanion(name);
    if (found.empty()) return {};
    int unit = 0;
    core::OPENFREEUNIT(unit, "I ", found);
    std::string line;
    if (core::unitFile(unit).readLine(line) != platform::IoStatus::Ok) line.clear();
    core::CLOSER(unit);
    return core::TRIMF(line);
}

// A .cpg holding its character set as the tools write it: the name alone, no line end.
void writeCodePageFile(const std::string& name, const std::string& contents) {
    int unit = 0;
    core::OPENFREEUNIT(unit, "O ", name);
    core::unitFile(unit).writeText(contents);
    core::CLOSER(unit);
}

// Whether a companion file (.cpg, .prj) found under another case than a set's belongs to a set of
// its own: its .shp or .dbf is there, under the companion's own name (its extension in the
// companion's case, or in lower or upper case).
bool companionOfItsOwnSet(const std::string& companion) {
    const std::string stem = companion.substr(0, companion.size() - 3);
    for (const std::string_view ext : {"shp", "dbf"}) {
        std::string own = stem;
        for (std::size_t k = 0; k < ext.size(); ++k) {
            const char c = companion[stem.size() + k];
            own += c >= 'A' && c <= 'Z' ? static_cast<char>(ext[k] - 'a' + 'A') : ext[k];
        }
        if (platform::fileExists(own) || platform::fileExists(stem + std::string(ext)) ||
            platform::fileExists(stem + core::UPPERCASE(ext)))
            return true;
    }
    return false;
}

// Takes the earlier companion files (.cpg or .prj: `name`) under the name of a set being written
// without one away with the set (found by the exact name and ignoring case in its folder, as a
// reader finds one), so that none declares `what` (a character set, a projection) the set does
// not have. One under another case whose own .shp or .dbf is there belongs to that other set and
// stays; a reader that finds companion files ignoring case may take it for the new set's, which a
// WARNING says. A file read in this run is never taken away: the run ends as for an output that
// would replace an input.
void takeAwayEarlierCompanions(const std::string& name, const std::string& shpName, std::string_view layer,
                               std::string_view what) {
    // The set's own name (its companion's, the extension aside in any case) is the set's,
    // whatever stands beside it.
    const std::string exact = platform::osPath(name);
    auto stem = [](const std::string& file) { return std::string_view(file).substr(0, file.size() - 3); };
    std::string another;  // the first companion of another set, which a reader would find
    for (const std::string& found : platform::existingFilesIgnoringCase(name)) {
        if (stem(found) != stem(exact) && companionOfItsOwnSet(found)) {
            if (another.empty()) another = found;
            continue;
        }
        core::refuseReplacingInput(found);
        std::string why;
        if (!platform::removeWithOutputSet(found, why))
            core::sayAfterEmptyLine("WARNING - The earlier file \"" + found + "\" could not be removed (" +
                                    why + "): it declares " + std::string(what) + " the layer \"" +
                                    std::string(layer) + "\" does not have.");
    }
    if (!another.empty())
        core::sayAfterEmptyLine("WARNING - The file \"" + another +
                                "\" of another layer stays: a reader that finds companion files ignoring "
                                "case may take it for the " +
                                std::string(what.substr(what.find(' ') + 1)) + " of \"" + shpName +
                                "\", which has no " + core::FILEEXT(name) + ".");
}

std::string recordName(int record) { return "Record " + count(record) + " of the .shp file"; }

// Checks the counts of a record against each other and against its content of `bytes` bytes:
// a record of `parts` parts and `points` points needs `fixedBytes` + 4 per part + 16 per point.
void checkRecordCounts(int record, std::int32_t parts, std::int32_t points, std::int64_t fixedBytes,
                       std::size_t bytes) {
    if (parts < 0 || points < 0) {
        gisFatal("ERROR - " + recordName(record) + " gives a negative count (" + count(parts) + " parts, " +
                 count(points) + " points).");
    }
    const std::int64_t needed =
        fixedBytes + 4 * static_cast<std::int64_t>(parts) + 16 * static_cast<std::int64_t>(points);
    if (needed > static_cast<std::int64_t>(bytes)) {
        gisFatal("ERROR - " + recordName(record) + " gives " + count(parts) + " parts and " + count(points) +
                 " points, more than its content of " + count(static_cast<std::int64_t>(bytes)) +
                 " bytes holds.");
    }
}

// The part table of the current record: first-point indexes counted from 0, which must not
// decrease and must lie within the record's points.
void checkPartTable(const ShpReader& r, int record) {
    std::int32_t previous = 0;
    for (int k = 0; k < r.partCount; ++k) {
        std::int32_t first = bytes::int32LE(r.content.data() + r.partsAt + 4 * static_cast<std::size_t>(k));
        if (first < previous || first > r.pointCount) {
            gisFatal("ERROR - " + recordName(record) + " has part indexes that do not increase within its " +
                     count(r.pointCount) + " points.");
        }
        previous = first;
    }
}

std::int32_t partFirst(const ShpReader& r, int k) {  // k from 1
    return bytes::int32LE(r.content.data() + r.partsAt + 4 * static_cast<std::size_t>(k - 1));
}

void pointAt(const ShpReader& r, std::int32_t index, double& x, double& y) {  // index from 0
    const unsigned char* p = r.content.data() + r.pointsAt + 16 * static_cast<std::size_t>(index);
    x = bytes::doubleLE(p);
    y = bytes::doubleLE(p + 8);
}

constexpr std::string_view kEndInType =
    "ERROR 0425 - End of .shp file encountered whilst reading object type.";
constexpr std::string_view kEndInPoints =
    "ERROR 0430 - End of .shp file encountered whilst reading object coordinates.";

// The first `bytes` bytes of the current record's content must be in the file (they are unless
// the file was cut short inside the record); otherwise the run ends with the message.
void needContent(const ShpReader& r, std::size_t bytes, std::string_view endMessage) {
    if (r.available < bytes) gisFatal(endMessage);
}

void ensureSize(std::vector<double>& v, std::int64_t n) {
    if (static_cast<std::int64_t>(v.size()) < n) v.resize(static_cast<std::size_t>(n));
}

// Even-odd test of a point against a closed ring of vertices [begin, end).
bool insideRing(double px, double py, const double* x, const double* y, std::size_t n) {
    bool inside = false;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        if ((y[i] > py) != (y[j] > py)) {
            const double cross = (x[j] - x[i]) * (py - y[i]) / (y[j] - y[i]) + x[i];
            if (px < cross) inside = !inside;
        }
    }
    return inside;
}

// Twice the signed area of a closed ring (positive when counter-clockwise).
double signedArea2(const double* x, const double* y, std::size_t n) {
    double sum = 0.0;
    for (std::size_t i = 0; i + 1 < n; ++i) sum += x[i] * y[i + 1] - x[i + 1] * y[i];
    return sum;
}

// Gathers the rings of a region from the vertex buffer into the set's work space, each closed,
// outer rings clockwise and holes counter-clockwise. Empty parts are left out.
void buildRings(const GisObject& object, const GisVertexBuffer& buffer, GisLayerFiles& set) {
    std::vector<double>& rx = set.ringX;
    std::vector<double>& ry = set.ringY;
    std::vector<int>& start = set.ringStart;
    rx.clear();
    ry.clear();
    start.clear();
    const int n = buffer.nVert;
    const int nr = std::max(object.nr, 1);
    for (int k = 1; k <= nr; ++k) {
        const int s = std::max(object.partAt(k), 1) - 1;
        const int e = k < nr ? object.partAt(k + 1) - 1 : n;
        if (e <= s) continue;
        start.push_back(static_cast<int>(rx.size()));
        rx.insert(rx.end(), buffer.vertX.begin() + s, buffer.vertX.begin() + e);
        ry.insert(ry.end(), buffer.vertY.begin() + s, buffer.vertY.begin() + e);
        if (buffer.vertX[static_cast<std::size_t>(s)] != buffer.vertX[static_cast<std::size_t>(e - 1)] ||
            buffer.vertY[static_cast<std::size_t>(s)] != buffer.vertY[static_cast<std::size_t>(e - 1)]) {
            rx.push_back(buffer.vertX[static_cast<std::size_t>(s)]);
            ry.push_back(buffer.vertY[static_cast<std::size_t>(s)]);
        }
    }
    const std::size_t rings = start.size();
    auto ringBegin = [&](std::size_t k) { return static_cast<std::size_t>(start[k]); };
    auto ringEnd = [&](std::size_t k) { return k + 1 < rings ? ringBegin(k + 1) : rx.size(); };

    // Bounding boxes, to test nesting only where it is possible.
    struct Box {
        double x0, y0, x1, y1;
    };
    std::vector<Box> boxes;
    if (rings > 1) {
        boxes.resize(rings);
        for (std::size_t k = 0; k < rings; ++k) {
            Box b{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
            for (std::size_t i = ringBegin(k); i < ringEnd(k); ++i) {
                b.x0 = std::min(b.x0, rx[i]);
                b.y0 = std::min(b.y0, ry[i]);
                b.x1 = std::max(b.x1, rx[i]);
                b.y1 = std::max(b.y1, ry[i]);
            }
            boxes[k] = b;
        }
    }
    for (std::size_t k = 0; k < rings; ++k) {
        const std::size_t b = ringBegin(k);
        const std::size_t m = ringEnd(k) - b;
        int depth = 0;
        if (rings > 1) {
            const double px = rx[b], py = ry[b];
            for (std::size_t j = 0; j < rings; ++j) {
                if (j == k) continue;
                const Box& box = boxes[j];
                if (px < box.x0 || px > box.x1 || py < box.y0 || py > box.y1) continue;
                if (insideRing(px, py, rx.data() + ringBegin(j), ry.data() + ringBegin(j),
                               ringEnd(j) - ringBegin(j))) {
                    ++depth;
                }
            }
        }
        const double area = signedArea2(rx.data() + b, ry.data() + b, m);
        const bool wantClockwise = depth % 2 == 0;
        if (area != 0.0 && (area < 0.0) != wantClockwise) {
            std::reverse(rx.begin() + static_cast<std::ptrdiff_t>(b),
                         rx.begin() + static_cast<std::ptrdiff_t>(b + m));
            std::reverse(ry.begin() + static_cast<std::ptrdiff_t>(b),
                         ry.begin() + static_cast<std::ptrdiff_t>(b + m));
        }
    }
}

// Smallest and largest coordinates; the largest double and its negative when there is no point.
void boxOf(const double* x, const double* y, std::size_t n, double box[4]) {
    box[0] = box[1] = DBL_MAX;
    box[2] = box[3] = -DBL_MAX;
    for (std::size_t i = 0; i < n; ++i) {
        box[0] = std::min(box[0], x[i]);
        box[1] = std::min(box[1], y[i]);
        box[2] = std::max(box[2], x[i]);
        box[3] = std::max(box[3], y[i]);
    }
}

void widenExtents(GisLayerFiles& set, const double box[4]) {
    set.xmin = std::min(set.xmin, box[0]);
    set.ymin = std::min(set.ymin, box[1]);
    set.xmax = std::max(set.xmax, box[2]);
    set.ymax = std::max(set.ymax, box[3]);
}

// Writes the final length (in 16-bit words) and the extents into a finished file's header.
void finishHeader(int unit, std::int32_t lengthWords, const GisLayerFiles& set) {
    platform::FileUnit& file = core::unitFile(unit);
    unsigned char length[4];
    bytes::storeU32BE(length, static_cast<std::uint32_t>(lengthWords));
    file.seek(24);
    file.writeBlock(length, 4);
    unsigned char extents[32];
    bytes::storeDoubleLE(extents, set.xmin);
    bytes::storeDoubleLE(extents + 8, set.ymin);
    bytes::storeDoubleLE(extents + 16, set.xmax);
    bytes::storeDoubleLE(extents + 24, set.ymax);
    file.seek(36);
    file.writeBlock(extents, 32);
}

}  // namespace

GisLayerFiles& gisLayerFiles(int gisID, int set) { return shapeSets().at(gisID, set, "gisLayerFiles"); }

void resetShapefileSlot(int gisID) {
    shapeSets().resetSlot(gisID, "resetShapefileSlot");
    resetDbfHeaders(gisID);
}

void resetShapefileTables() {
    shapeSets().resetAll();
    resetAllDbfHeaders();
}

std::string_view shapeTypeName(int type) {
    switch (type) {
        case 0: return "Null Shape";
        case 1: return "Point";
        case 3: return "Polyline";
        case 5: return "Polygon";
        case 8: return "MultiPoint";
        case 11: return "PointZ";
        case 13: return "PolyLineZ";
        case 15: return "PolygonZ";
        case 18: return "MultiPointZ";
        case 21: return "PointM";
        case 23: return "PolyLineM";
        case 25: return "PolygonM";
        case 28: return "MultiPointM";
        case 31: return "MultiPatch";
        default: return "Unknown";
    }
}

// ---- opening ----------------------------------------------------------------------------------

std::string shpInputFile(std::string_view fileName) {
    const std::string name = core::TRIMF(fileName);
    const std::string found = existingCompanion(name);
    return found.empty() ? name : found;
}

bool OpenshpFile(std::string_view fileName, std::string_view letter, int& dbfUnit, GisLayerFiles& set,
                 std::string_view mode, bool allowDbfCsv) {
    dbfUnit = 0;
    for (int k = 0; k < 4; ++k) set.units[static_cast<std::size_t>(k)] = 0;
    const bool input = isMode(mode, "I ");
    if (!input && !isMode(mode, "O ")) gisShouldNotBeHere("OpenshpFile");

    const std::string expected = allowDbfCsv ? ".dbf" : ".shp";
    if (core::FILEEXT(fileName) != expected) gisFatal("ERROR 0426 - " + expected + " file not specified.");

    std::string working = core::TRIMF(fileName);
    if (!allowDbfCsv) {
        const std::string theLetter = core::TRIMF(letter);
        if (input) {
            if (!theLetter.empty()) {
                working = core::FILENAMEPATH(fileName) + "_" + theLetter + ".shp";
                if (existingCompanion(working).empty()) return false;
            }
        } else {
            if (theLetter.empty()) gisShouldNotBeHere("OpenshpFileO");
            working = core::FILENAMEPATH(fileName) + "_" + theLetter + ".shp";
        }
        const std::string prjName = core::FILENAMEPATH(working) + ".prj";
        const GisLayerCommon& g = gisCommon();
        if (input) {
            const std::string prjFound = existingCompanion(prjName);
            if (!core::TRIMF(g.shpProjectionRef).empty() && !prjFound.empty()) {
                core::OPENFREEUNIT(set.units[4], "I ", prjFound);
                std::string line;
                if (core::unitFile(set.units[4]).readLine(line) != platform::IoStatus::Ok)
                    gisFatal("ERROR 0420 - Could not read projection line in .prj file.");
                core::CLOSER(set.units[4]);
                const std::string name = core::TRIMF(prjCheckProjcs(line));
                if (name != core::TRIMF(g.shpProjectionRef)) {
                    if (g.gisProjectionError) {
                        gisFatal(
                            "ERROR 0305 - Projection of .shp file is different to that specified by the SHP "
                            "Projection == command.",
                            "Use \"GIS Projection Check == WARNING\" to change message to a WARNING.");
                    }
                    gisReport(
                        "WARNING 0305 - Projection of .shp file is different to that specified by the SHP "
                        "Projection == command.",
                        0);
                }
            }
            core::OPENFREEUNIT(set.units[0], "BI", shpInputFile(working));
            set.cpg = readCodePageFile(core::FILENAMEPATH(working) + ".cpg", set.cpgFile);
        } else {
            core::OPENFREEUNIT(set.units[0], "BO", working);
            core::OPENFREEUNIT(set.units[2], "BO", core::FILENAMEPATH(working) + ".shx");
            // Without a projection text the set gets no .prj rather than an empty one.
            if (!core::BLANK(g.shpProjection)) {
                core::OPENFREEUNIT(set.units[4], "O ", prjName);
            } else {
                takeAwayEarlierCompanions(prjName, working, core::TRIMF(fileName), "a projection");
            }
            const std::string cpgName = core::FILENAMEPATH(working) + ".cpg";
            if (set.cpg.empty()) {
                takeAwayEarlierCompanions(cpgName, working, core::TRIMF(fileName), "a character set");
            } else {
                writeCodePageFile(cpgName, set.cpg);
            }
        }
    }
    const std::string dbfName = core::FILENAMEPATH(working) + ".dbf";
    if (input) {
        const std::string found = existingCompanion(dbfName);
        core::OPENFREEUNIT(dbfUnit, "BI", found.empty() ? dbfName : found);
    } else {
        core::OPENFREEUNIT(dbfUnit, "BO", dbfName);
    }
    return true;
}

std::string prjCheckProjcs(std::string& line) {
    line = core::UPPERCASE(line);
    const std::size_t at = line.find("PROJCS[");
    if (at == std::string::npos) {
        gisReport(
            "WARNING 0420 - Could not find PROJCS definition.  Projection of .shp file might not be "
            "cartesian.",
            0);
        return {};
    }
    std::string name;
    core::FreeFormScanner scan(std::string_view(line).substr(at + 7));
    if (scan.scanText(name) != core::Scan::value) name.clear();
    return name;
}

// ---- reading ----------------------------------------------------------------------------------

void shpReadHeader(int unit, std::int32_t& fileCode, std::int32_t& fileLength, std::int32_t& version,
                   std::int32_t& shapeType, double& xmin, double& ymin, double& xmax, double& ymax) {
    platform::FileUnit& file = core::unitFile(unit);
    file.rewind();
    unsigned char head[kHeaderBytes];
    readExactly(file, head, sizeof head, "ERROR 0428 - End of .shp file encountered whilst reading header.",
                "ERROR 0427 - Reading .shp file header.");
    fileCode = bytes::int32BE(head);
    fileLength = bytes::int32BE(head + 24);
    version = bytes::int32LE(head + 28);
    shapeType = bytes::int32LE(head + 32);
    xmin = bytes::doubleLE(head + 36);
    ymin = bytes::doubleLE(head + 44);
    xmax = bytes::doubleLE(head + 52);
    ymax = bytes::doubleLE(head + 60);
}

int shpIndexRecords(GisLayerFiles& set, const DbfHeader& dbf) {
    ShpReader& r = set.reader;
    r = ShpReader{};
    platform::FileUnit& file = core::unitFile(set.units[0]);
    const std::int64_t size = file.size();
    std::int64_t pos = kHeaderBytes;
    // Complete records are indexed; the first record cut short by the end of the file, or with
    // a content length that cannot be, is kept as the last one, so that the records before it
    // are read and the reader then ends the run where the record fails.
    while (pos < size) {
        const int record = static_cast<int>(r.recordStart.size()) + 1;
        if (record == INT_MAX) gisFatal("ERROR - The .shp file holds more records than can be counted.");
        r.recordStart.push_back(pos);
        if (size - pos < 8) {
            r.recordWords.push_back(-1);
            r.recordBytes.push_back(-1);
            break;
        }
        unsigned char head[8];
        file.seek(pos);
        readExactly(file, head, 8, "ERROR 0425 - End of .shp file encountered whilst reading object type.",
                    "ERROR 0424 - Reading .shp file object type.");
        const std::int32_t words = bytes::int32BE(head + 4);
        r.recordWords.push_back(words);
        const std::int64_t end = pos + 8 + 2 * static_cast<std::int64_t>(words);
        if (words < 2 || end > size) {
            r.recordBytes.push_back(words < 2 ? 0 : size - pos - 8);
            r.lastCutShort = words >= 2;
            break;
        }
        r.recordBytes.push_back(2 * static_cast<std::int64_t>(words));
        pos = end;
    }
    const int records = static_cast<int>(r.recordStart.size());
    const bool complete =
        records == 0 || r.recordBytes.back() == 2 * static_cast<std::int64_t>(r.recordWords.back());
    // The records are walked by their own lengths: an index file (.shx) is not needed. A .dbf
    // with more records than the .shp leaves the rest unread; one with fewer is reported when
    // its end is met.
    if (complete && dbf.dbfUnit > 0 && dbf.nRecords > records) {
        gisReport("WARNING - The .dbf file holds " + count(dbf.nRecords) + " records but the .shp file " +
                      count(records) + ": the records after the last object are not read.",
                  0);
    }
    return records;
}

int shpRecordsInFile(const GisLayerFiles& set) { return static_cast<int>(set.reader.recordStart.size()); }

// A last record whose stated length runs past the end of the file may still hold its whole
// object; the end of the file is then met when the next record header is looked for, and the run
// ends there, so that the objects after a damaged length are never dropped in silence.
bool shpAtEnd(const GisLayerFiles& set) {
    const ShpReader& r = set.reader;
    return r.nextRecord > shpRecordsInFile(set) + (r.lastCutShort ? 1 : 0);
}

void shpRewindRecords(GisLayerFiles& set) {
    set.reader.nextRecord = 1;
    set.reader.currentRecord = 0;
}

namespace {

// Ends the run when the next record would start after the end of the file.
void needNextRecord(const GisLayerFiles& set) {
    const ShpReader& r = set.reader;
    const int records = shpRecordsInFile(set);
    if (r.nextRecord <= records) return;
    if (r.lastCutShort && r.nextRecord == records + 1) {
        gisFatal(kEndInType, recordName(records) + " gives a content length of " +
                                 count(r.recordWords.back()) +
                                 " 16-bit words, which runs past the end of the file.");
    }
    gisFatal(kEndInType);
}

}  // namespace

void shpSkipRecord(GisLayerFiles& set) {
    if (shpAtEnd(set)) return;
    needNextRecord(set);
    ++set.reader.nextRecord;
}

bool shpReadObjectType(GisLayerFiles& set, std::int32_t& recordType, GisObject& object) {
    ShpReader& r = set.reader;
    needNextRecord(set);
    const int record = r.nextRecord++;
    r.currentRecord = record;
    const std::size_t at = static_cast<std::size_t>(record - 1);
    const std::int32_t words = r.recordWords[at];
    if (r.recordBytes[at] >= 0 && words < 2) {
        gisFatal("ERROR - " + recordName(record) + " gives a content length of " + count(words) +
                 " 16-bit words (at least 2 are needed).");
    }
    // The content as far as the file holds it (less than its length only for a record cut short).
    const std::size_t size = 2 * static_cast<std::size_t>(std::max(words, 0));
    const std::size_t available = static_cast<std::size_t>(std::max<std::int64_t>(r.recordBytes[at], 0));
    r.content.resize(available);
    r.available = available;
    if (available < 4) gisFatal(kEndInType);
    platform::FileUnit& file = core::unitFile(set.units[0]);
    file.seek(r.recordStart[at] + 8);
    readExactly(file, r.content.data(), available, kEndInType, "ERROR 0424 - Reading .shp file object type.");
    const std::int32_t type = bytes::int32LE(r.content.data());
    r.partCount = r.pointCount = 0;
    r.partsAt = r.pointsAt = 0;
    r.multiPointNext = 1;
    object.nr = 0;
    switch (type) {
        case 0: object.none = true; break;
        case 1:
            checkRecordCounts(record, 0, 1, 4, size);
            r.pointCount = 1;
            r.pointsAt = 4;
            object.point = true;
            break;
        case 3:
        case 5: {
            checkRecordCounts(record, 0, 0, 44, size);
            // The box and the part count are read with the type, and so are the point count and
            // the part table of a polyline; a polygon's point count and part table are read with its
            // points (a polygon cut before them ends the run there).
            needContent(r, type == 3 ? 44 : 40, kEndInType);
            const std::int32_t parts = bytes::int32LE(r.content.data() + 36);
            const bool countsHere = r.available >= 44;
            const std::int32_t points = countsHere ? bytes::int32LE(r.content.data() + 40) : 0;
            if (parts < 0 || points < 0) checkRecordCounts(record, parts, points, 44, size);
            if (static_cast<std::int64_t>(parts) + 1 > kMaxGisParts) {
                // The part table holds one entry more than the parts, so the parts must be fewer
                // than the limit the message names.
                const char* what = type == 3 ? " parts" : " rings";
                const std::string where = gisObjectBeingRead(" has " + count(parts) + what + "; a " +
                                                             (type == 3 ? "polyline" : "region") +
                                                             " must have fewer" + what + " than the limit.");
                if (type == 3) {
                    gisFatal("ERROR 0421 - Exceeded maximum number of parts in a .shp polyline.  Limit is " +
                                 count(kMaxGisParts),
                             where);
                }
                gisFatal("ERROR 0422 - Exceeded maximum number of regions within a .shp region.  Limit is " +
                             count(kMaxGisParts),
                         where);
            }
            checkRecordCounts(record, parts, points, 44, size);
            r.partCount = parts;
            r.pointCount = points;
            r.partsAt = 44;
            r.pointsAt = 44 + 4 * static_cast<std::size_t>(parts);
            if (type == 3) needContent(r, r.pointsAt, kEndInType);
            if (countsHere && r.available >= r.pointsAt) checkPartTable(r, record);
            if (type == 3) {
                object.itemCount = parts;
                if (parts == 1) object.pline = true;
                if (parts > 1) object.plineMultiple = true;
                for (int k = 1; k <= parts; ++k) object.part(k) = partFirst(r, k);
                object.part(parts + 1) = points;
            } else {
                object.region = true;
                object.nr = parts;
            }
            break;
        }
        case 8: {
            checkRecordCounts(record, 0, 0, 40, size);
            needContent(r, 40, kEndInType);
            const std::int32_t points = bytes::int32LE(r.content.data() + 36);
            checkRecordCounts(record, 0, points, 40, size);
            r.pointCount = points;
            r.pointsAt = 40;
            object.multiPoint = true;
            object.itemCount = points;
            break;
        }
        default:
            gisFatal("ERROR 0423 - Unsupported .shp object type " + std::string(shapeTypeName(type)) + " [" +
                     count(type) + "]");
    }
    object.keyword = std::string(shapeTypeName(type));
    recordType = type;
    set.recordType = type;
    return true;
}

bool shpNodeLimitError(int requested, int limit, std::string_view counted) {
    if (requested <= limit) return false;
    gisFatalLines("ERROR 0310 - Exceeded number of allowable nodes in a single .shp polyline or region.",
                  std::string(13, ' ') + "Requested" + core::formatInteger(requested, 8) +
                      std::string(8, ' ') + "Limit" + core::formatInteger(limit, 8),
                  gisObjectBeingRead(counted));
}

bool shpReadObject(GisLayerFiles& set, std::int32_t recordType, GisObject& object, std::vector<double>& x,
                   std::vector<double>& y, int maxNodes, int& nNodes, bool allVertices) {
    const ShpReader& r = set.reader;
    object.geometryDone = false;
    switch (recordType) {
        case 0: return true;
        case 1:
        case 8: {
            std::int32_t index = 0;
            if (recordType == 8) index = set.reader.multiPointNext++ - 1;
            if (index >= r.pointCount) {
                nNodes = 0;
                break;
            }
            needContent(r, r.pointsAt + 16 * static_cast<std::size_t>(index + 1), kEndInPoints);
            ensureSize(x, 1);
            ensureSize(y, 1);
            pointAt(r, index, x[0], y[0]);
            nNodes = 1;
            break;
        }
        case 3: {
            object.nr += 1;
            const int k = object.nr;
            if (k > r.partCount) {
                nNodes = 0;
                break;
            }
            const std::int32_t first = partFirst(r, k);
            const std::int32_t end = k < r.partCount ? partFirst(r, k + 1) : r.pointCount;
            const int n = end - first;
            nNodes = n;
            needContent(r, r.pointsAt + 16 * static_cast<std::size_t>(end), kEndInPoints);
            if (allVertices) {
                shpNodeLimitError(n, maxNodes, gisPartCounted());
                ensureSize(x, n);
                ensureSize(y, n);
                for (int i = 0; i < n; ++i)
                    pointAt(r, first + i, x[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(i)]);
            } else if (n > 0) {  // the first vertex, which callers may use whenever n > 0
                ensureSize(x, 1);
                ensureSize(y, 1);
                pointAt(r, first, x[0], y[0]);
            }
            break;
        }
        case 5: {
            // A polygon whose point count or part table was cut off ends here.
            needContent(r, r.pointsAt, kEndInPoints);
            const int parts = r.partCount;
            const int points = r.pointCount;
            needContent(r, r.pointsAt + 16 * static_cast<std::size_t>(points), kEndInPoints);
            if (!allVertices) {
                for (int k = 1; k <= parts; ++k) object.part(k) = partFirst(r, k);
                object.part(parts + 1) = points;
                object.nr = parts;
                nNodes = points;
                if (points > 0) {  // the first vertex, which callers may use whenever nNodes > 0
                    ensureSize(x, 1);
                    ensureSize(y, 1);
                    pointAt(r, 0, x[0], y[0]);
                }
                break;
            }
            // A ring whose last point differs from its first is closed by its first point, as
            // GDAL reads it: one node more.
            auto ringOpen = [&r](std::int32_t first, int n) {
                if (n < 2) return false;
                double x0, y0, x1, y1;
                pointAt(r, first, x0, y0);
                pointAt(r, first + n - 1, x1, y1);
                return x0 != x1 || y0 != y1;
            };
            std::int64_t nodes = static_cast<std::int64_t>(parts) + points;
            for (int j = 1; j <= parts; ++j) {
                const std::int32_t first = partFirst(r, j);
                if (ringOpen(first, (j < parts ? partFirst(r, j + 1) : points) - first)) ++nodes;
            }
            shpNodeLimitError(static_cast<int>(std::min<std::int64_t>(nodes, INT_MAX)), maxNodes,
                              gisRingsCounted(parts, nodes - parts, true));
            ensureSize(x, nodes);
            ensureSize(y, nodes);
            int rings = 0;
            std::size_t k = 0;  // positions filled so far
            for (int j = 1; j <= parts; ++j) {
                const std::int32_t first = partFirst(r, j);
                const std::int32_t end = j < parts ? partFirst(r, j + 1) : points;
                int n = end - first;
                if (n <= 0) continue;  // an empty ring has no geometry
                const bool open = ringOpen(first, n);
                for (int i = 0; i < n; ++i)
                    pointAt(r, first + i, x[k + static_cast<std::size_t>(i)],
                            y[k + static_cast<std::size_t>(i)]);
                if (open) {
                    x[k + static_cast<std::size_t>(n)] = x[k];
                    y[k + static_cast<std::size_t>(n)] = y[k];
                    ++n;
                }
                const std::size_t copy = n >= 2 ? k + 1 : k;
                x[k + static_cast<std::size_t>(n)] = x[copy];
                y[k + static_cast<std::size_t>(n)] = y[copy];
                ++rings;
                object.part(rings) = static_cast<int>(k) + n;
                k += static_cast<std::size_t>(n) + 1;
            }
            object.nr = rings;
            object.part(rings + 1) = points;
            nNodes = static_cast<int>(k);
            break;
        }
        default:
            gisFatal("Should not be here [shpReadObject].  Please contact " +
                     std::string(gisSupportContact()) + ".");
    }
    object.geometryDone = true;
    return true;
}

// ---- writing ----------------------------------------------------------------------------------

void shpWriteHeader(GisLayerFiles& set, int unit) {
    if (unit <= 0) gisShouldNotBeHere("shpnotopen");
    set.fileCode = 9994;
    set.fileLength = kShpHeaderWords;
    set.version = 1000;
    bytes::Buffer head;
    head.reserve(kHeaderBytes);
    bytes::putInt32BE(head, set.fileCode);
    bytes::putZeros(head, 20);
    bytes::putInt32BE(head, set.fileLength);
    bytes::putInt32LE(head, set.version);
    bytes::putInt32LE(head, set.shapeType);
    bytes::putDoubleLE(head, set.xmin);
    bytes::putDoubleLE(head, set.ymin);
    bytes::putDoubleLE(head, set.xmax);
    bytes::putDoubleLE(head, set.ymax);
    bytes::putZeros(head, 32);
    platform::FileUnit& file = core::unitFile(unit);
    file.rewind();
    file.writeBlock(head.data(), head.size());
}

void shpWriteObject(GisObject& object, GisLayerFiles& set) {
    object.geometryDone = false;
    const GisVertexBuffer& buffer = gisVertexBuffer();
    const int n = buffer.nVert;
    if (n < 0 || n > kMaxGisVertices || buffer.vertX.size() < static_cast<std::size_t>(n) ||
        buffer.vertY.size() < static_cast<std::size_t>(n)) {
        gisFatal("ERROR - A GIS object to be written gives " + count(n) +
                 " vertices; the vertex buffer holds " +
                 count(static_cast<std::int64_t>(std::min(buffer.vertX.size(), buffer.vertY.size()))) +
                 " (at most " + count(kMaxGisVertices) + ").");
    }
    std::int32_t type = 0;
    const double* px = buffer.vertX.data();
    const double* py = buffer.vertY.data();
    std::size_t points = 0;
    int parts = 0;
    if (object.point) {
        type = 1;
        if (n < 1) gisFatal("ERROR - A point object to be written to a .shp file has no vertex.");
        points = 1;
    } else if (object.multiPoint) {
        type = 8;
        points = static_cast<std::size_t>(std::max(n, 0));
    } else if (object.pline || object.line || object.plineMultiple) {
        type = 3;
        parts = std::max(object.nr, 1);
        points = static_cast<std::size_t>(std::max(n, 0));
        for (int k = 1; k <= parts; ++k) {
            const int first = std::max(object.partAt(k), 1);
            if (first - 1 > n) {
                gisFatal("ERROR - Part " + count(k) + " of a GIS object to be written starts at vertex " +
                         count(first) + ", after its last vertex (" + count(n) + ").");
            }
        }
    } else if (object.region) {
        type = 5;
        for (int k = 1; k <= std::max(object.nr, 1); ++k) {
            const int first = std::max(object.partAt(k), 1);
            if (first - 1 > n) {
                gisFatal("ERROR - Part " + count(k) + " of a GIS object to be written starts at vertex " +
                         count(first) + ", after its last vertex (" + count(n) + ").");
            }
        }
        buildRings(object, buffer, set);
        px = set.ringX.data();
        py = set.ringY.data();
        points = set.ringX.size();
        parts = static_cast<int>(set.ringStart.size());
    } else if (object.none) {
        type = 0;
    } else {
        gisFatal("ERROR 0350 - Trying to write a SHP object that is not yet supported.  Please contact " +
                 std::string(gisSupportContact()) + ".");
    }

    std::int64_t contentBytes = 4;
    if (type == 1) contentBytes = 20;
    if (type == 8) contentBytes = 40 + 16 * static_cast<std::int64_t>(points);
    if (type == 3 || type == 5)
        contentBytes = 44 + 4 * static_cast<std::int64_t>(parts) + 16 * static_cast<std::int64_t>(points);
    const std::int64_t words = contentBytes / 2;
    if (static_cast<std::int64_t>(set.fileLength) + 4 + words > INT32_MAX) {
        gisFatal("ERROR - The .shp file would grow beyond the largest length a shapefile can record (" +
                 count(INT32_MAX) + " 16-bit words).");
    }
    ++set.recordCount;

    bytes::Buffer& out = set.recordBytes;
    out.clear();
    out.reserve(static_cast<std::size_t>(8 + contentBytes));
    bytes::putInt32BE(out, set.recordCount);
    bytes::putInt32BE(out, static_cast<std::int32_t>(words));
    bytes::putInt32LE(out, type);
    double box[4];
    if (type == 1) {
        bytes::putDoubleLE(out, px[0]);
        bytes::putDoubleLE(out, py[0]);
        box[0] = box[2] = px[0];
        box[1] = box[3] = py[0];
        widenExtents(set, box);
    } else if (type != 0) {
        boxOf(px, py, points, box);
        if (points > 0) widenExtents(set, box);
        for (double v : box) bytes::putDoubleLE(out, v);
        if (type == 8) {
            bytes::putInt32LE(out, static_cast<std::int32_t>(points));
        } else {
            bytes::putInt32LE(out, parts);
            bytes::putInt32LE(out, static_cast<std::int32_t>(points));
            for (int k = 1; k <= parts; ++k) {
                const int first = type == 5 ? set.ringStart[static_cast<std::size_t>(k - 1)]
                                            : std::max(object.partAt(k), 1) - 1;
                bytes::putInt32LE(out, first);
            }
        }
        const std::size_t at = out.size();
        out.resize(at + 16 * points);
        unsigned char* p = out.data() + at;
        for (std::size_t i = 0; i < points; ++i, p += 16) {
            bytes::storeDoubleLE(p, px[i]);
            bytes::storeDoubleLE(p + 8, py[i]);
        }
    }
    set.recordType = type;

    platform::FileUnit& shp = core::unitFile(set.units[0]);
    shp.seek(2 * static_cast<std::int64_t>(set.recordOffset));
    shp.writeBlock(out.data(), out.size());
    unsigned char entry[8];
    bytes::storeU32BE(entry, static_cast<std::uint32_t>(set.recordOffset));
    bytes::storeU32BE(entry + 4, static_cast<std::uint32_t>(words));
    platform::FileUnit& shx = core::unitFile(set.units[2]);
    shx.seek(kHeaderBytes + 8 * static_cast<std::int64_t>(set.recordCount - 1));
    shx.writeBlock(entry, 8);
    set.recordOffset += 4 + static_cast<std::int32_t>(words);
    set.fileLength += 4 + static_cast<std::int32_t>(words);
    object.geometryDone = true;
}

void gisWriteEoF(int gisID) {
    const GisLayerEntry& layer = gisLayer(gisID, "gisWriteEoF");
    if (layer.gisLayerFormat == kGisFormatMif) return;
    if (layer.gisLayerFormat != kGisFormatShp) gisShouldNotBeHere("gisWriteEoF");
    for (int s = 1; s <= kShapeSets; ++s) {
        DbfHeader& dbf = dbfHeader(gisID, s);
        GisLayerFiles& set = gisLayerFiles(gisID, s);
        if (dbf.dbfUnit > 0) dbfFinish(dbf);
        if (set.units[0] > 0 && set.recordCount > 0) {
            finishHeader(set.units[0], set.fileLength, set);
            core::CLOSER(set.units[0]);
        }
        if (set.units[2] > 0 && set.recordCount > 0) {
            finishHeader(set.units[2], kShpHeaderWords + 4 * set.recordCount, set);
            core::CLOSER(set.units[2]);
        }
    }
}

}  // namespace gm::gis
