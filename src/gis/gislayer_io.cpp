// Reading and writing open GIS layers of either format.
#include "gis/gislayer_io.h"

#include <cmath>

#include "core/charsets.h"
#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "core/units.h"
#include "geometry/geometry.h"
#include "gis/layerformat.h"
#include "gis/mifreader.h"
#include "platform/console.h"

namespace gm::gis {

namespace {

// Direction of the vector (dx, dy) in degrees.
float degrees(double dy, double dx) { return static_cast<float>(geometry::atan2Degrees(dy, dx)); }

// Grows the vector only and never shrinks it; it gives a point object room for the copy of its
// vertex in the second slot.
void ensureSize(std::vector<double>& v, std::size_t n) {
    if (v.size() < n) v.resize(n);
}

// Reference point, direction and length of the object just read, from its nNodes vertices.
void objectMeasures(const GisObject& object, std::vector<double>& x, std::vector<double>& y, int& nNodes,
                    bool centreMissing, double& xRef, double& yRef, float& angle, float& length) {
    // n keeps the vertex count as read, so the branches work from it even where the ellipse and
    // arc branch sets nNodes to 0.
    const int n = nNodes;
    // X(i) and Y(i) take 1-based vertex positions, so X(1) is x[0].
    auto X = [&](int i) { return x[static_cast<std::size_t>(i - 1)]; };
    auto Y = [&](int i) { return y[static_cast<std::size_t>(i - 1)]; };
    // A point or multipoint takes its first vertex as reference point, and that vertex is copied
    // into the second slot: a point (3, 4) leaves x = {3, 3} and y = {4, 4}. Angle and length stay
    // at the zeros the caller set.
    if (object.point || object.multiPoint) {
        if (n < 1) return;
        xRef = X(1);
        yRef = Y(1);
        ensureSize(x, 2);
        ensureSize(y, 2);
        x[1] = x[0];
        y[1] = y[0];
    } else if (object.line || object.rect || object.roundRect) {
        // A line or rectangle is measured from its first two nodes only. For (0, 0) and (4, 3) the
        // reference point is the midpoint (2, 1.5) and the angle is atan2Degrees(3, 4), about
        // 36.87 degrees.
        if (n < 2) return;
        xRef = (X(1) + X(2)) * 0.5;
        yRef = (Y(1) + Y(2)) * 0.5;
        angle = degrees(Y(2) - Y(1), X(2) - X(1));
        length = geometry::DISTANCE_8(X(1), Y(1), X(2), Y(2));
    } else if (object.ellipse || object.arc) {
        // An ellipse or arc hands back no vertices. The reference point stays as the reader left
        // it.
        nNodes = 0;
    } else if (object.pline || object.plineMultiple) {
        if (n < 1) return;
        float total = 0.0f;
        for (int i = 2; i <= n; ++i) total += geometry::DISTANCE_8(X(i - 1), Y(i - 1), X(i), Y(i));
        length = total;
        // The first vertex is the reference point unless the walk below finds the halfway point,
        // so a polyline of one vertex keeps its start.
        xRef = X(1);
        yRef = Y(1);
        // A second walk stops at the segment where the distance covered reaches half the length
        // and interpolates within it. For (0,0), (2,0), (2,2) the length is 4 and half is 2. The
        // first segment ends there with f = 1, giving the reference point (2, 0) and angle 0.
        const float half = length * 0.5f;
        float s = 0.0f;
        for (int i = 2; i <= n; ++i) {
            const float d = geometry::DISTANCE_8(X(i - 1), Y(i - 1), X(i), Y(i));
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
        // Take the six-node rectangle ring (0,0) (2,0) (2,2) (0,2) (0,0) (2,0). Here m = 4 and the
        // mean of its corners is (1, 1).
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
    platform::Console& con = platform::console();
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
    // The public entry point is named in the messages, so a failure reports gisWriteRecord or
    // gisWriteRecordLarge.
    const char* routine = large ? "gisWriteRecordLarge" : "gisWriteRecord";
    const GisLayerEntry& layer = gisLayer(gisID, routine);
    layerFormat(layer, routine).writeRecord(gisID, object, dataLine, large);
}

}  // namespace

// ---- reading ----------------------------------------------------------------------------------

void gisReadHeader(int gisID) {
    GisLayerEntry& layer = gisLayer(gisID, "gisReadHeader");
    layerFormat(layer, "gisReadHeader").readHeader(gisID, layer);
}

int gisNumberAttributes(int gisID) {
    const GisLayerEntry& layer = gisLayer(gisID, "gisNumberAttributes");
    // A layer of any other format reports 0 without being passed to a format handler.
    if (layer.gisLayerFormat != kGisFormatMif && layer.gisLayerFormat != kGisFormatShp) return 0;
    return layerFormat(layer, "gisNumberAttributes").numberAttributes(gisID);
}

std::string gisAttributeOfLayer(int gisID, int position) {
    const int count = gisNumberAttributes(gisID);
    std::string text = "attribute " + core::AINTEGER(position);
    // A position outside 1..count never asks the format for a name; the message gives the layer's
    // attribute count instead.
    if (position < 1 || position > count) return text + " (the layer has " + core::AINTEGER(count) + ")";
    const GisLayerEntry& layer = gisLayer(gisID, "gisAttributeOfLayer");
    return text + " " +
           core::inQuotes(core::TRIMF(gisTextInUtf8(
               gisID, layerFormat(layer, "gisAttributeOfLayer").attributeName(gisID, position))));
}

std::string gisTextInUtf8(int gisID, std::string_view text) {
    return core::textInUtf8(text, gisLayerCharset(gisID));
}

std::string gisAttributeOfObject(int gisID, int objectNumber, int position) {
    return gisAttributeOfLayer(gisID, position) + " of " +
           gisObjectOfLayer(objectNumber, gisLayer(gisID, "gisAttributeOfObject").gisLayerName);
}

void gisAttributeLineFailure(std::string_view heading, int gisID, int objectNumber, std::string_view line,
                             int position) {
    core::failWithLine(heading, gisTextInUtf8(gisID, line),
                       "   In " + gisAttributeOfObject(gisID, objectNumber, position));
}

int gisNumberRecords(int gisID) {
    const GisLayerEntry& layer = gisLayer(gisID, "gisNumberRecords");
    if (layer.gisLayerFormat != kGisFormatMif && layer.gisLayerFormat != kGisFormatShp) return 0;
    return layerFormat(layer, "gisNumberRecords").numberRecords(gisID);
}

void gisGotoBeginningOfData(int gisID) {
    GisLayerEntry& layer = gisLayer(gisID, "gisGotoBeginningOfData");
    platform::console().newline();
    platform::console().line("Rewinding GIS Layer " + core::AINTEGER(gisID) + "...");
    // The end flag and the count of typed objects are reset before the format repositions its
    // files. The next gisObjectType then counts from the first object again.
    layer.gisEndOfData = false;
    layer.gisObjectsTyped = 0;
    layerFormat(layer, "gisGotoBeginningOfData").gotoBeginningOfData(gisID, layer);
}

namespace {

// The layer whose object is read, for the messages of the readers, while the read lasts.
class ReadingLayer {
public:
    // While the object lasts, gisLayerBeingRead names the layer for the readers' messages. The
    // destructor sets it back to 0 when the scope ends.
    explicit ReadingLayer(int gisID) { gisCommon().gisLayerBeingRead = gisID; }
    ~ReadingLayer() { gisCommon().gisLayerBeingRead = 0; }
    ReadingLayer(const ReadingLayer&) = delete;
    ReadingLayer& operator=(const ReadingLayer&) = delete;
};

}  // namespace

bool gisObjectType(int gisID, GisObject& object) {
    GisLayerEntry& layer = gisLayer(gisID, "gisObjectType");
    gisObjectInitialise(object);
    // The object typed is named as the next one while it is typed.
    ++layer.gisObjectsTyped;
    bool found = false;
    {
        const ReadingLayer reading(gisID);
        found = layerFormat(layer, "gisObjectType").objectType(gisID, layer, object);
    }
    // When no object was found, the increment made before the read is taken back, so
    // gisObjectsTyped counts only objects that were typed.
    if (!found) --layer.gisObjectsTyped;
    return found;
}

void gisReadObject(int gisID, GisObject& object, std::vector<double>& x, std::vector<double>& y, int maxNodes,
                   int& nNodes, double& xRef, double& yRef, float& angle, float& length, bool allVertices) {
    GisLayerEntry& layer = gisLayer(gisID, "gisReadObject");
    // Kinds that objectMeasures does not measure, and reads without allVertices, return angle and
    // length as 0.
    angle = 0.0f;
    length = 0.0f;
    // The reader clears this when it supplies a region centre itself; only while it stays true
    // does a region get the mean of its nodes.
    bool centreMissing = true;
    bool ok = false;
    {
        const ReadingLayer reading(gisID);
        ok = layerFormat(layer, "gisReadObject")
                 .readObject(gisID, layer, object, x, y, maxNodes, nNodes, centreMissing, xRef, yRef,
                             allVertices);
    }
    if (!ok) {
        gisFatal("ERROR 0253 - Failed to read coordinates for a " + core::TRIMF(object.keyword) +
                 " object in GIS layer.");
    }
    // Without allVertices the measures are skipped and xRef, yRef are left as the reader set them.
    if (!allVertices) return;
    objectMeasures(object, x, y, nNodes, centreMissing, xRef, yRef, angle, length);
}

void gisReadRegion(int gisID, GisObject& object, std::vector<double>& x, std::vector<double>& y, int maxNodes,
                   int& nNodes, double& xRef, double& yRef) {
    float angle = 0.0f, length = 0.0f;
    gisReadObject(gisID, object, x, y, maxNodes, nNodes, xRef, yRef, angle, length, true);
    // Only a rectangle is rebuilt; a region is returned as gisReadObject read it.
    if (!object.rect || nNodes < 2) return;
    constexpr int kRectNodes = 6;  // four corners, the closing corner and the copy of the second
    {
        const ReadingLayer reading(gisID);
        // The six-node limit is checked against maxNodes before mifRectCorners writes the ring
        // into x and y.
        mifNodeLimitError(kRectNodes, maxNodes, gisRingsCounted(1, kRectNodes - 1, true));
    }
    mifRectCorners(gisLayerHeader(gisID, "gisReadRegion").mifTransform, x, y);
    object.rect = false;
    object.region = true;
    object.nr = 1;
    // Part 1 ends at node 5, the closing corner, so the sixth node, the copy of the second corner,
    // lies outside the ring.
    object.part(1) = kRectNodes - 1;
    nNodes = kRectNodes;
    // The measures are run again with centreMissing set, so the reference point becomes the mean
    // of the four corners, the rectangle's centre.
    objectMeasures(object, x, y, nNodes, true, xRef, yRef, angle, length);
}

void gisReadRecord(int gisID, const GisObject& object, std::string& line) {
    GisLayerEntry& layer = gisLayer(gisID, "gisReadRecord");
    // The line is cleared first, so a reader that appends nothing leaves it empty.
    line.clear();
    layerFormat(layer, "gisReadRecord").readRecord(gisID, layer, object, line);
}

// ---- writing ----------------------------------------------------------------------------------

void gisWriteHeader(int gisID) {
    const GisLayerEntry& layer = gisLayer(gisID, "gisWriteHeader");
    layerFormat(layer, "gisWriteHeader").writeHeader(gisID);
}

void gisWriteObject(int gisID, GisObject& object) {
    const GisLayerEntry& layer = gisLayer(gisID, "gisWriteObject");
    if (object.line || object.pline || object.plineMultiple || object.region) {
        // Defaults keep a record with no parts writable as one part starting at node 1. Part
        // starts must then strictly increase: 1, 5, 9 passes, while 1, 5, 5 ends the run through
        // partOrderStop.
        if (object.nr < 1) object.nr = 1;
        if (object.partAt(1) < 1) object.part(1) = 1;
        for (int i = 2; i <= object.nr; ++i) {
            if (object.partAt(i) <= object.partAt(i - 1))
                partOrderStop(gisID, i, object.partAt(i), object.nr);
        }
    }
    layerFormat(layer, "gisWriteObject").writeObject(gisID, object);
}

// Both variants pass through writeRecord and differ only in the data line passed and the routine
// named in messages.
void gisWriteRecord(int gisID, const GisObject& object) { writeRecord(gisID, object, gisDataLine(), false); }

void gisWriteRecordLarge(int gisID, const GisObject& object) {
    writeRecord(gisID, object, gisCommon().gisDataLineLarge, true);
}

}  // namespace gm::gis
