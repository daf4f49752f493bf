/*
 * Walks an open input layer object by object and hands the caller only the objects it takes.
 * LayerObjects::next types each object and reads its record. It passes over objects without
 * geometry and objects that the reading's `wanted` test refuses, and returns on the next object
 * taken. At end of data it says the closing WARNINGs, once. The per-kind tallies in passedOver_
 * decide which passed-over objects are named one by one and which are only counted. forEachObject
 * wraps the loop, reads each taken object's vertices into buffers shared for the whole call and
 * calls `take`; forEachLine and forEachRegion supply its `wanted` test.
 */
#include "gis/layerloop.h"

#include <algorithm>
#include <utility>

#include "core/exits.h"
#include "core/say.h"
#include "core/text.h"
#include "gis/gislayer_io.h"

namespace gm::gis {

LayerObjects::LayerObjects(int gisID, ObjectReading reading)
    : gisID_(gisID), reading_(std::move(reading)), object_(gisO_()) {}

bool LayerObjects::next() {
    // Only the slot's gisEndOfData ends the loop. An object that gisObjectType does not type is
    // neither counted nor read.
    while (!gisLayer(gisID_).gisEndOfData) {
        if (!gisObjectType(gisID_, object_)) continue;
        // Passed-over objects are counted as well, so the numbers in WARNINGs and in LineObject
        // follow the layer's own order.
        ++objectNumber_;
        gisReadRecord(gisID_, object_, record_);
        // This test comes before `wanted`, so with passOverWithoutGeometry set, `wanted` never
        // sees an object without geometry.
        if (reading_.passOverWithoutGeometry && gisObjectWithoutGeometry(object_)) {
            warnWithoutGeometry();
            continue;
        }
        if (!reading_.wanted(object_, objectNumber_)) {
            passOver();
            continue;
        }
        ++taken_;
        return true;
    }
    // closed_ keeps the closing WARNINGs to a single saying even if next() is called again after
    // the end.
    if (!closed_) sayClosingWarnings();
    return false;
}

void LayerObjects::warnWithoutGeometry() {
    if (countPassedOver(true)) gisWarnObjectWithoutGeometry(gisID_, objectNumber_);
}

bool LayerObjects::countPassedOver(bool withoutGeometry) {
    // All objects without geometry share one entry with an empty kind. Trailing blanks are cut
    // from keywords, so "TEXT  " and "TEXT" share a tally.
    const std::string_view kind =
        withoutGeometry ? std::string_view() : core::withoutTrailingBlanks(object_.keyword);
    // A layer holds objects of a handful of kinds: a look along the list is enough.
    auto it = std::find_if(passedOver_.begin(), passedOver_.end(), [&](const PassedOver& p) {
        return p.withoutGeometry == withoutGeometry && p.kind == kind;
    });
    // New kinds go to the end, which is why the closing WARNINGs follow the order in which kinds
    // first came.
    if (it == passedOver_.end())
        it = passedOver_.insert(passedOver_.end(), {std::string(kind), withoutGeometry, 0});
    ++it->count;
    // The 11th TEXT object gives count 11 > 10, so it returns false and that object is not named.
    return it->count <= kObjectsNamedPerKind;
}

void LayerObjects::passOver() {
    // The first kObjectsNamedPerKind of a kind are named with the reader's warning. Past them,
    // only the bare warning line is said, and only when warnEveryObject is set.
    if (countPassedOver(false))
        gisWarnObjectPassedOver(gisID_, objectNumber_, object_, reading_.warning);
    else if (reading_.warnEveryObject)
        core::sayAfterEmptyLine(reading_.warning);
}

void LayerObjects::sayClosingWarnings() {
    closed_ = true;
    for (const PassedOver& p : passedOver_) {
        // A kind of 500 passed-over objects reports 500 - 10 = 490 more; a kind of 10 or fewer has
        // nothing left to say.
        if (p.count <= kObjectsNamedPerKind) continue;
        if (p.withoutGeometry)
            gisWarnMoreWithoutGeometry(gisID_, p.count - kObjectsNamedPerKind);
        else
            gisWarnMorePassedOver(gisID_, p.kind, p.count - kObjectsNamedPerKind);
    }
    if (taken_ == 0 && reading_.sayWhenNoneTaken)
        gisWarnNothingTaken(gisID_, reading_.what, reading_.consequence);
}

int forEachObject(int gisID, std::string_view kind,
                  const std::function<bool(const GisObject&, int objectNumber)>& wanted,
                  const std::function<void(const LineObject&)>& take, bool sayWhenNoneTaken) {
    LayerObjects objects(gisID, {.what = kind,
                                 .wanted = wanted,
                                 .warning = gisNotTakenWarning("a " + std::string(kind)),
                                 .sayWhenNoneTaken = sayWhenNoneTaken});
    // The vertex buffers of this call, reused by every object.
    std::vector<double> x, y;
    while (objects.next()) {
        GisObject& object = objects.object();
        // n and the reference point are reset for each object before either reader fills them.
        int n = 0;
        double xRef = 0.0, yRef = 0.0;
        // Regions and MIF Rects are read in the region layout. Other objects are read by
        // gisReadObject, and the angle and length it returns are dropped.
        if (gisTakenAsRegion(object)) {
            gisReadRegion(gisID, object, x, y, kMaxReadVertices, n, xRef, yRef);
        } else {
            float angle = 0.0f, length = 0.0f;
            gisReadObject(gisID, object, x, y, kMaxReadVertices, n, xRef, yRef, angle, length, true);
        }
        // LineObject holds references to record_ and to x and y, which the next object overwrites.
        // They hold only for the length of this `take` call.
        take(LineObject{objects.record(), x, y, n, objects.objectNumber()});
    }
    return objects.taken();
}

int forEachLine(int gisID, const std::function<void(const LineObject&)>& take) {
    return forEachObject(
        gisID, "line or polyline",
        [gisID](const GisObject& object, int objectNumber) {
            // Other kinds return false and are passed over with the warning. A multi-part polyline
            // ends the run inside gisRefuseMultiPartLine.
            if (!object.line && !object.pline && !object.plineMultiple) return false;
            gisRefuseMultiPartLine(gisID, objectNumber, object);
            return true;
        },
        take);
}

int forEachRegion(int gisID, const std::function<void(const LineObject&)>& take, std::string_view forWhat,
                  bool sayWhenNoneTaken) {
    return forEachObject(
        gisID, "region",
        [gisID, forWhat](const GisObject& object, int objectNumber) {
            // A MIF Rect counts as a region here too, matching the region read in forEachObject.
            if (!gisTakenAsRegion(object)) return false;
            gisRefuseMultiPartRegion(gisID, objectNumber, object, forWhat);
            return true;
        },
        take, sayWhenNoneTaken);
}

}  // namespace gm::gis
