// Reading and writing open GIS layers of either format.
#include "gis/gislayer_io.h"

#include <cmath>
#include <numbers>

#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/numbers.h"
#include "core/platform/console.h"
#include "core/text.h"
#include "core/units.h"
#include "gis/dbf.h"
#include "gis/mifheader.h"
#include "gis/mifreader.h"
#include "gis/mifwriter.h"
#include "gis/shp.h"
#include "grids/geometry.h"

namespace gm::gis {

namespace {

// Direction of the vector (dx, dy) in degrees.
float degrees(double dy, double dx) {
    return static_cast<float>(std::atan2(dy, dx) * (180.0 / std::numbers::pi));
}

void ensureSize(std::vector<double>& v, std::size_t n) {
    if (v.size() < n) v.resize(n);
}

// The shapefile set that takes an object of the record's kind: 1 points, multipoints and
// texts, 2 lines, 3 regions; 0 for an object without geometry; -1 for any other kind.
int setForKind(const GisObject& object) {
    if (object.point) return 1;
    if (object.line || object.pline || object.plineMultiple) return 2;
    if (object.region) return 3;
    if (object.text || object.multiPoint) return 1;
    if (object.none) return 0;
    return -1;
}

// The set of an output shapefile layer that takes an object; a set that the layer was not
// opened with ends the run with a clear error.
GisLayerFiles& outputSet(int gisID, int set) {
    GisLayerFiles& files = gisLayerFiles(gisID, set);
    if (files.units[0] <= 0 || dbfHeader(gisID, set).dbfUnit <= 0) {
        static constexpr const char* kLetters[] = {"P", "L", "R"};
        static constexpr const char* kKinds[] = {"point", "line", "region"};
        gisFatal("ERROR - A " + std::string(kKinds[set - 1]) + " object cannot be written to GIS layer " +
                 gisLayer(gisID).gisLayerName + ": it was not opened with the geometry letter " +
                 kLetters[set - 1] + ".");
    }
    return files;
}

// Reference point, direction and length of the object just read, from its nNodes vertices.
void objectMeasures(const GisObject& object, std::vector<double>& x, std::vector<double>& y,
                    int& nNodes, bool centreMissing, double& xRef, double& yRef, float& angle,
                    float& length) {
    const int n = nNodes;
    auto X = [&](int i) { return x[static_cast<std::size_t>(i - 1)]; };
    auto Y = [&](int i) { return y[static_cast<std::size_t>(i - 1)]; };
    if (object.point || object.multiPoint) {
        if (n < 1) return;
        xRef = X(1);
        yRef = Y(1);
        ensureSize(x, 2);
        ensureSize(y, 2);
        x[1] = x[0];
        y[1] = y[0];
    } else if (object.line || object.rect || object.roundRect) {
        if (n < 2) return;
        xRef = (X(1) + X(2)) * 0.5;
        yRef = (Y(1) + Y(2)) * 0.5;
        angle = degrees(Y(2) - Y(1), X(2) - X(1));
        length = grids::DISTANCE_8(X(1), Y(1), X(2), Y(2));
    } else if (object.ellipse || object.arc) {
        nNodes = 0;
    } else if (object.pline || object.plineMultiple) {
        if (n < 1) return;
        float total = 0.0f;
        for (int i = 2; i <= n; ++i) total += grids::DISTANCE_8(X(i - 1), Y(i - 1), X(i), Y(i));
        length = total;
        xRef = X(1);
        yRef = Y(1);
        const float half = length * 0.5f;
        float s = 0.0f;
        for (int i = 2; i <= n; ++i) {
            const float d = grids::DISTANCE_8(X(i - 1), Y(i - 1), X(i), Y(i));
            if (s + d >= half) {
                // A segment of length 0 (a polyline of length 0) gives its start.
                const float f = d > 0.0f ? (half - s) / d : 0.0f;
                xRef = X(i - 1) + f * (X(i) - X(i - 1));
                yRef = Y(i - 1) + f * (Y(i) - Y(i - 1));
                angle = degrees(Y(i) - Y(i - 1), X(i) - X(i - 1));
                break;
            }
            s += d;
        }
    } else if (object.region && centreMissing) {
        // The mean of the first n - 2 nodes (for one closed ring: its distinct corners); a
        // region of fewer nodes takes the mean of all of them.
        const int m = n >= 3 ? n - 2 : n;
        if (m < 1) return;
        double sx = 0.0, sy = 0.0;
        for (int i = 1; i <= m; ++i) {
            sx += X(i);
            sy += Y(i);
        }
        xRef = sx / m;
        yRef = sy / m;
    }
}

// Prints the message of part starts that do not increase and ends the run.
[[noreturn]] void partOrderStop(int gisID, int i, int irI, int nr) {
    core::Console& con = core::console();
    con.newline();
    con.line("Should not be here [gisO_%ir(i) <= gisO_%ir(i-1)] - please contact " +
             std::string(gisSupportContact()) + ".");
    con.line("GIS Layer   =" + core::formatInteger(gisID, 5));
    con.line("i           =" + core::formatInteger(i, 5));
    con.line("gisO_%ir(i) =" + core::formatInteger(irI, 5));
    con.line("gisO_%nr    =" + core::formatInteger(nr, 5));
    core::EXITS();
}

void writeRecord(int gisID, const GisObject& object, const std::string& dataLine, bool large) {
    const GisLayerEntry& layer = gisLayer(gisID, large ? "gisWriteRecordLarge" : "gisWriteRecord");
    if (layer.gisLayerFormat == kGisFormatMif) {
        mifWriteRecord(gisLayerHeader(gisID).midUnit, dataLine);
        return;
    }
    if (layer.gisLayerFormat != kGisFormatShp) gisShouldNotBeHere(large ? "gisWriteRecordLarge" : "gisWriteRecord");
    auto writeTo = [&](DbfHeader& dbf) {
        ++dbf.nRecordsDone;
        if (large) {
            dbfdatalinelarge(dbf);
        } else {
            dbfdataline(dbf);
        }
    };
    const int set = setForKind(object);
    if (set == 0) {
        for (int s = 1; s <= kShapeSets; ++s) {
            DbfHeader& dbf = dbfHeader(gisID, s);
            if (dbf.dbfUnit > 0) writeTo(dbf);
        }
        return;
    }
    if (set < 0) {
        gisFatal(std::string(large ? "Should not be here [gisWriteRecordLarge-dbf]" : "Should not be here [gisWriteRecord-dbf]") +
                 ".  Please contact " + std::string(gisSupportContact()) + ".");
    }
    outputSet(gisID, set);
    writeTo(dbfHeader(gisID, set));
}

}  // namespace

// ---- reading ----------------------------------------------------------------------------------

void gisReadHeader(int gisID) {
    GisLayerEntry& layer = gisLayer(gisID, "gisReadHeader");
    if (layer.gisLayerFormat == kGisFormatMif) {
        mifReadHeader(gisLayerHeader(gisID));
        return;
    }
    if (layer.gisLayerFormat != kGisFormatShp) gisShouldNotBeHere("gisReadHeader");
    GisLayerFiles& set = gisLayerFiles(gisID, 1);
    DbfHeader& dbf = dbfHeader(gisID, 1);
    if (set.units[0] > 0) {
        shpReadHeader(set.units[0], set.fileCode, set.fileLength, set.version, set.shapeType, set.xmin,
                      set.ymin, set.xmax, set.ymax);
        core::console().line("Shapefile Code: " + core::AINTEGER(set.fileCode) +
                             "  Length: " + core::AINTEGER(set.fileLength));
        core::console().line("Shapefile Version: " + core::AINTEGER(set.version) +
                             "  Type: " + core::AINTEGER(set.shapeType));
    }
    dbfReadHeader(dbf);
    dbf.nRecordsDone = 0;
    if (set.units[0] > 0) {
        shpIndexRecords(set, dbf);
        // A layer without objects is at its end at once.
        layer.gisEndOfData = shpAtEnd(set);
    }
}

int gisNumberAttributes(int gisID) {
    const GisLayerEntry& layer = gisLayer(gisID, "gisNumberAttributes");
    if (layer.gisLayerFormat == kGisFormatMif) return gisLayerHeader(gisID).nAttr;
    if (layer.gisLayerFormat == kGisFormatShp) return dbfHeader(gisID, 1).nFields;
    return 0;
}

int gisNumberRecords(int gisID) {
    const GisLayerEntry& layer = gisLayer(gisID, "gisNumberRecords");
    if (layer.gisLayerFormat == kGisFormatMif) {
        core::FileUnit& mid = core::unitFile(gisLayerHeader(gisID).midUnit);
        mid.rewind();
        int lines = 0;
        std::string_view line;
        while (!mid.atEnd() && mid.readLineView(line) == core::IoStatus::Ok) ++lines;
        mid.rewind();
        return lines;
    }
    if (layer.gisLayerFormat == kGisFormatShp) return dbfHeader(gisID, 1).nRecords;
    return 0;
}

void gisGotoBeginningOfData(int gisID) {
    GisLayerEntry& layer = gisLayer(gisID, "gisGotoBeginningOfData");
    core::console().newline();
    core::console().line("Rewinding GIS Layer " + core::AINTEGER(gisID) + "...");
    layer.gisEndOfData = false;
    if (layer.gisLayerFormat == kGisFormatMif) {
        GisLayerHeader& header = gisLayerHeader(gisID);
        mifFindData(header.mifUnit);
        if (header.midUnit > 0) core::unitFile(header.midUnit).rewind();
        return;
    }
    if (layer.gisLayerFormat != kGisFormatShp) gisShouldNotBeHere("gisGotoBeginningOfData");
    GisLayerFiles& set = gisLayerFiles(gisID, 1);
    DbfHeader& dbf = dbfHeader(gisID, 1);
    if (set.units[0] > 0) {
        std::int32_t code, length, version, type;
        double x0, y0, x1, y1;
        shpReadHeader(set.units[0], code, length, version, type, x0, y0, x1, y1);
    }
    dbfReadHeader(dbf);
    dbf.nRecordsDone = 0;
    if (set.units[0] > 0) {
        shpRewindRecords(set);
        layer.gisEndOfData = shpAtEnd(set);
    }
}

bool gisObjectType(int gisID, GisObject& object) {
    GisLayerEntry& layer = gisLayer(gisID, "gisObjectType");
    gisObjectInitialise(object);
    if (layer.gisLayerFormat == kGisFormatMif) {
        GisLayerHeader& header = gisLayerHeader(gisID);
        if (header.mifUnit <= 0) {  // an attribute table alone holds no objects
            layer.gisEndOfData = true;
            return false;
        }
        const bool found = mifReadObjectType(header.mifUnit, header.mifLine, header.mifLineRest, object);
        layer.gisEndOfData = core::unitFile(header.mifUnit).atEnd();
        return found;
    }
    if (layer.gisLayerFormat != kGisFormatShp) gisShouldNotBeHere("gisObjectType");
    GisLayerFiles& set = gisLayerFiles(gisID, 1);
    DbfHeader& dbf = dbfHeader(gisID, 1);
    if (set.units[0] <= 0) {
        layer.gisEndOfData = true;
        return false;
    }
    // The .shp and .dbf records go in step: an object whose attribute record is marked deleted
    // is passed over with it.
    while (!shpAtEnd(set) && dbfRecordDeleted(dbf, set.reader.nextRecord)) shpSkipRecord(set);
    if (shpAtEnd(set)) {
        layer.gisEndOfData = true;
        return false;
    }
    shpReadObjectType(set, set.recordType, object);
    layer.gisEndOfData = shpAtEnd(set);
    return true;
}

void gisReadObject(int gisID, GisObject& object, std::vector<double>& x, std::vector<double>& y,
                   int maxNodes, int& nNodes, double& xRef, double& yRef, float& angle,
                   float& length, bool allVertices) {
    GisLayerEntry& layer = gisLayer(gisID, "gisReadObject");
    angle = 0.0f;
    length = 0.0f;
    bool centreMissing = true;
    bool ok = false;
    if (layer.gisLayerFormat == kGisFormatMif) {
        GisLayerHeader& header = gisLayerHeader(gisID);
        ok = mifReadObject(header.mifUnit, header.mifLineRest, object, x, y, maxNodes, nNodes,
                           centreMissing, xRef, yRef, allVertices);
        layer.gisEndOfData = core::unitFile(header.mifUnit).atEnd();
    } else if (layer.gisLayerFormat == kGisFormatShp) {
        GisLayerFiles& set = gisLayerFiles(gisID, 1);
        ok = shpReadObject(set, set.recordType, object, x, y, maxNodes, nNodes, allVertices);
        layer.gisEndOfData = shpAtEnd(set);
    } else {
        gisShouldNotBeHere("gisReadObject");
    }
    if (!ok) {
        gisFatal("ERROR 0253 - Failed to read coordinates for a " + core::TRIMF(object.keyword) +
                 " object in GIS layer.");
    }
    if (!allVertices) return;
    objectMeasures(object, x, y, nNodes, centreMissing, xRef, yRef, angle, length);
}

void gisReadRecord(int gisID, const GisObject& object, std::string& line) {
    GisLayerEntry& layer = gisLayer(gisID, "gisReadRecord");
    line.clear();
    if (layer.gisLayerFormat == kGisFormatMif) {
        const GisLayerHeader& header = gisLayerHeader(gisID);
        if (!mifReadRecord(header, line)) {
            gisFatal("ERROR 0254 - Failed to read object attribute data record for a " +
                     core::TRIMF(object.keyword) + " object in GIS layer.");
        }
        layer.gisEndOfData = core::unitFile(header.midUnit).atEnd();
        return;
    }
    if (layer.gisLayerFormat != kGisFormatShp) gisShouldNotBeHere("gisReadRecord");
    DbfHeader& dbf = dbfHeader(gisID, 1);
    const GisLayerFiles& set = gisLayerFiles(gisID, 1);
    // The record of the object just typed (the .dbf record of the same number).
    if (set.reader.currentRecord > 0) dbf.nextRecord = set.reader.currentRecord;
    dbfReadRecord(dbf, layer.gisEndOfData, line);
    if (!layer.gisEndOfData) layer.gisEndOfData = core::unitFile(dbf.dbfUnit).atEnd();
}

// ---- writing ----------------------------------------------------------------------------------

void gisWriteHeader(int gisID) {
    const GisLayerEntry& layer = gisLayer(gisID, "gisWriteHeader");
    if (layer.gisLayerFormat == kGisFormatMif) {
        mifWriteHeader(gisAttributeDefinition(), gisLayerHeader(gisID).mifUnit);
        return;
    }
    if (layer.gisLayerFormat != kGisFormatShp) gisShouldNotBeHere("gisWriteHeader");
    const double farAway = static_cast<double>(9.0e29f);
    for (int s = 1; s <= kShapeSets; ++s) {
        GisLayerFiles& set = gisLayerFiles(gisID, s);
        if (set.units[0] <= 0) continue;
        if (set.units[4] > 0) {
            core::unitFile(set.units[4]).writeLine(core::TRIMF(shpProjection()));
            core::CLOSER(set.units[4]);
        }
        shpWriteHeader(set, set.units[0]);
        shpWriteHeader(set, set.units[2]);
        set.xmin = farAway;
        set.ymin = farAway;
        set.xmax = -farAway;
        set.ymax = -farAway;
        set.recordOffset = kShpHeaderWords;
        DbfHeader& dbf = dbfHeader(gisID, s);
        dbfWriteHeader(gisAttributeDefinition(), dbf);
        dbf.nRecordsDone = 0;
    }
}

void gisWriteObject(int gisID, GisObject& object) {
    const GisLayerEntry& layer = gisLayer(gisID, "gisWriteObject");
    if (object.line || object.pline || object.plineMultiple || object.region) {
        if (object.nr < 1) object.nr = 1;
        if (object.partAt(1) < 1) object.part(1) = 1;
        for (int i = 2; i <= object.nr; ++i) {
            if (object.partAt(i) <= object.partAt(i - 1)) partOrderStop(gisID, i, object.partAt(i), object.nr);
        }
    }
    if (layer.gisLayerFormat == kGisFormatMif) {
        const GisLayerHeader& header = gisLayerHeader(gisID);
        mifWriteObject(object, header.mifUnit, header.mifStyleLine1, header.mifStyleLine2);
        return;
    }
    if (layer.gisLayerFormat != kGisFormatShp) gisShouldNotBeHere("gisWriteObject");
    const int set = setForKind(object);
    if (set == 0) {
        for (int s = 1; s <= kShapeSets; ++s) {
            if (dbfHeader(gisID, s).dbfUnit > 0) shpWriteObject(object, gisLayerFiles(gisID, s));
        }
        return;
    }
    if (set < 0) {
        gisFatal("Should not be here [gisWriteObject-shp].  Please contact " + std::string(gisSupportContact()) + ".");
    }
    if (object.text) {
        object.text = false;
        object.point = true;
    }
    shpWriteObject(object, outputSet(gisID, set));
}

void gisWriteRecord(int gisID, const GisObject& object) { writeRecord(gisID, object, gisDataLine(), false); }

void gisWriteRecordLarge(int gisID, const GisObject& object) {
    writeRecord(gisID, object, gisCommon().gisDataLineLarge, true);
}

}  // namespace gm::gis
