// The object loop over an input layer shared by the readers of the operations' layers.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gis/layers.h"

namespace gm::gis {

// How a reader takes the objects of a layer (LayerObjects).
struct ObjectReading {
    // What the reader takes, as a layer that gives none of it is told (gisWarnNothingTaken: "No " +
    // what + " is taken ..."), and the consequence that message adds (none when empty).
    std::string_view what;
    std::string_view consequence = {};
    // Whether the reader takes the object, given it and its place among the layer's objects (from
    // 1); it may also end the run on the object.
    std::function<bool(const GisObject&, int objectNumber)> wanted;
    // The first line of the WARNING for an object that `wanted` refuses (gisNotTakenWarning).
    std::string warning;
    // Whether that line is said for every such object, as the reader's own line; the line naming
    // the object is said for the first kObjectsNamedPerKind of each kind either way. When false,
    // both lines are said for those objects only.
    bool warnEveryObject = false;
    // Whether an object without geometry (gisObjectWithoutGeometry) is passed over before
    // `wanted` sees it, with the WARNING of gisWarnObjectWithoutGeometry.
    bool passOverWithoutGeometry = true;
    // Whether a layer that gives no object is told (gisWarnNothingTaken).
    bool sayWhenNoneTaken = true;
};

// Of the objects of one kind (one object keyword) that a reader passes over in a layer, and of
// its objects without geometry, this many are named one by one; the rest are counted in one
// WARNING per kind at the end of the layer.
inline constexpr int kObjectsNamedPerKind = 10;

// The object loop over an open input layer, to its end of data:
//     LayerObjects objects(gisID, {.what = "point", .wanted = ..., .warning = ...});
//     while (objects.next()) { ... objects.object(), objects.record(), objects.objectNumber() ... }
// Each object's type and record are read. An object that the reader does not take is passed over
// with a WARNING naming it (gisWarnObjectPassedOver, gisWarnObjectWithoutGeometry), the first
// kObjectsNamedPerKind of each kind in the layer; the rest of each kind are counted, and once the
// layer's objects are read one WARNING per kind says how many more were passed over ("WARNING -
// ... and 490 more TEXT objects of GIS layer: areas.mif are passed over."), in the order in which
// the kinds first came, followed by the WARNING of a layer from which nothing was taken. The
// layer stays open.
class LayerObjects {
public:
    LayerObjects(int gisID, ObjectReading reading);
    LayerObjects(const LayerObjects&) = delete;
    LayerObjects& operator=(const LayerObjects&) = delete;

    // Moves to the next object that the reader takes: true with its type and record read and its
    // vertices not yet read. False at the end of the layer's data, once the closing WARNINGs are
    // said.
    bool next();

    int gisID() const { return gisID_; }
    // The object at hand (gisO_), its attribute line (which the caller may cut) and its place
    // among the layer's objects (from 1).
    GisObject& object() const { return object_; }
    std::string& record() { return record_; }
    int objectNumber() const { return objectNumber_; }
    // The objects handed to the caller so far.
    int taken() const { return taken_; }

    // Passes over the object at hand, found without geometry only once its vertices are read, as
    // an object without geometry is passed over (it stays counted among those taken).
    void warnWithoutGeometry();

private:
    // The objects of one kind passed over so far; kind is the object keyword, or empty for the
    // objects without geometry.
    struct PassedOver {
        std::string kind;
        bool withoutGeometry = false;
        int count = 0;
    };
    // Counts the object at hand among its kind; true while it is among the first named.
    bool countPassedOver(bool withoutGeometry);
    void passOver();
    void sayClosingWarnings();

    int gisID_;
    ObjectReading reading_;
    GisObject& object_;
    std::string record_;
    int objectNumber_ = 0;
    int taken_ = 0;
    bool closed_ = false;
    std::vector<PassedOver> passedOver_;
};

// One single-part object of a layer: its attribute data line, vertices 1..n (at [p-1]) and its
// place among the layer's objects (from 1).
struct LineObject {
    const std::string& record;
    const std::vector<double>& x;
    const std::vector<double>& y;
    int n;
    int objectNumber;
};

// Reads every object of the open input layer until its end of data (LayerObjects): an object
// without geometry is passed over; an object that `wanted` accepts (given the object and its place
// among the layer's objects, from 1; it may also end the run) has its vertices read (at most
// kMaxReadVertices; one taken as a region by gisReadRegion) and is handed to `take`; the others are
// passed over with the WARNING "WARNING - Object is not a " + kind + " and is being skipped.".
// When no object was taken, gisWarnNothingTaken names the layer (kind: what the reader takes, such
// as "region"), unless sayWhenNoneTaken is false. The layer stays open. Returns the number taken.
int forEachObject(int gisID, std::string_view kind,
                  const std::function<bool(const GisObject&, int objectNumber)>& wanted,
                  const std::function<void(const LineObject&)>& take, bool sayWhenNoneTaken = true);

// forEachObject for lines and single-part polylines; a multi-part polyline ends the run naming it
// (gisRefuseMultiPartLine).
int forEachLine(int gisID, const std::function<void(const LineObject&)>& take);

// forEachObject for regions of one part, a MIF Rect among them (gisTakenAsRegion), in the region
// layout; a region of more parts ends the run (gisRefuseMultiPartRegion with forWhat).
int forEachRegion(int gisID, const std::function<void(const LineObject&)>& take,
                  std::string_view forWhat = {}, bool sayWhenNoneTaken = true);

}  // namespace gm::gis
