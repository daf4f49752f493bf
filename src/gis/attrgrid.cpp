#include "gis/attrgrid.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/text.h"
#include "geometry/geometry.h"
#include "geometry/gridcells.h"
#include "gis/gislayer_io.h"
#include "grids/grid.h"
#include "platform/console.h"

namespace gm::gis {

namespace {

// Most cells that one line segment may list.
constexpr int kMaxSegmentCells = 10000;

// What the two routines keep from one call to the next: the value each read last, which an
// empty first field leaves as it was.
struct AttrGridState {
    float value1 = 0.0f;  // the value that gisAssignToGrid read last
    float value2 = 0.0f;  // the value that gisAssignToGrid2 read last
};

AttrGridState& attrGridState() {
    static AttrGridState state;
    return state;
}

// Reads the value from the first field of a data line: an empty first field (or a slash) leaves
// it as it was; no number there ends the run.
void readFirstValue(const std::string& line, float& value) {
    core::FreeFormScanner scan(line);
    float v = value;
    const core::Scan r = scan.scanFloat(v);
    if (r == core::Scan::value) {
        value = v;
    } else if (r != core::Scan::null && r != core::Scan::slash) {
        gisFatal("ERROR 2148 - Reading attribute data from data line below.",
                 "Data Line = " + std::string(core::withoutTrailingBlanks(line)));
    }
}

// The value rounded to the nearest whole number, halves away from zero; a value that no 32-bit
// integer holds ends the run.
int32_t roundedAttribute(float value) {
    const double r = std::round(static_cast<double>(value));
    if (!(r >= static_cast<double>(INT32_MIN) && r <= static_cast<double>(INT32_MAX))) {
        gisFatal("ERROR - The attribute value " + core::AREAL(value) +
                 " is outside the range of integer grid values.");
    }
    return static_cast<int32_t>(r);
}

enum class Kind { point, line, region, other };

Kind kindOf(const GisObject& o) {
    if (o.point || o.multiPoint) return Kind::point;
    if (o.line || o.pline || o.plineMultiple) return Kind::line;
    if (gisTakenAsRegion(o)) return Kind::region;  // a MIF Rect: the region of its corners
    return Kind::other;
}

// The region passes: the shift of the local coordinates in cells (the first pass from the
// unshifted plane, later passes from the previous one) and the arrays written.
enum class Target { cells, east, north, none };
struct Pass {
    float du, dv;  // added to the cell offsets for the first pass, the change for later ones
    Target target;
};
constexpr Pass kFacePasses[] = {{0.0f, 0.5f, Target::east}, {0.5f, -0.5f, Target::north}};
constexpr Pass kCellFacePasses[] = {
    {0.5f, 0.5f, Target::cells}, {-0.5f, 0.0f, Target::east}, {0.5f, -0.5f, Target::north}};
constexpr Pass kCountPasses[] = {{0.5f, 0.5f, Target::none},
                                 {-0.5f, 0.0f, Target::none},
                                 {0.5f, -0.5f, Target::none},
                                 {-0.5f, 0.0f, Target::none}};
constexpr Pass kCellPasses[] = {{0.5f, 0.5f, Target::cells}};

// One call of either routine.
class Assignment {
public:
    Assignment(std::string_view routine, int gisID, GisObject& object, const AttrGridFrame& frame,
               const AttrGridModes& modes, const AttrGridArrays& arrays, float& value, int64_t& assigned)
        : routine_(routine),
          gisID_(gisID),
          object_(object),
          frame_(frame),
          modes_(modes),
          arrays_(arrays),
          value_(value),
          assigned_(assigned) {
        if (arrays.M > 0 && arrays.N > 0) elements_ = int64_t(arrays.M) * arrays.N;
    }

    AttrGridWindow window;      // window of the last member handled
    bool windowSet = false;     // whether a member set it
    std::span<uint8_t> inside;  // gisAssignToGrid2: where the inside flags go
    bool copyInside = false;

    // Finds and reads the next object of the layer with its record (and value when readValue).
    // False at the end of the layer's data.
    bool readNext(bool readValue) {
        for (;;) {
            if (gisLayer(gisID_, routine_).gisEndOfData) return false;
            gisObjectInitialise(object_);
            if (gisObjectType(gisID_, object_)) break;
            // A reader that finds no object stands at the end of its data; anything else would
            // make this search endless.
            if (!gisLayer(gisID_, routine_).gisEndOfData) gisShouldNotBeHere(routine_);
        }
        gisReadRecord(gisID_, object_, dataLine_);
        if (readValue) readFirstValue(dataLine_, value_);
        return true;
    }

    // Assigns every member of the current object. Members come from the layer (given empty) or
    // are the given vertices.
    void assignMembers(bool fromLayer, std::span<const double> gx, std::span<const double> gy,
                       int givenCount) {
        const Kind kind = kindOf(object_);
        const int members = object_.itemCount;
        if (kind == Kind::other) {
            passOver(members);
            return;
        }
        cosA_ = std::cos(frame_.angle);
        sinA_ = std::sin(frame_.angle);
        for (int k = 1; k <= members; ++k) {
            assigned_ = 0;
            int n = 0;
            if (fromLayer) {
                double xRef = 0.0, yRef = 0.0;
                if (kind == Kind::region) {
                    gisReadRegion(gisID_, object_, x_, y_, kMaxGisVertices, n, xRef, yRef);
                } else {
                    float dir = 0.0f;
                    gisReadObject(gisID_, object_, x_, y_, kMaxGisVertices, n, xRef, yRef, dir, dir, true);
                }
                n = std::max(n, 0);
                xs_ = std::span<const double>(x_.data(), static_cast<size_t>(n));
                ys_ = std::span<const double>(y_.data(), static_cast<size_t>(n));
            } else {
                n = givenCount;
                xs_ = gx.first(static_cast<size_t>(n));
                ys_ = gy.first(static_cast<size_t>(n));
            }
            assignMember(kind, n);
        }
    }

private:
    // Reads the members of an object that is not assigned and warns.
    void passOver(int members) {
        for (int k = 1; k <= members; ++k) {
            int n = 0;
            double xRef = 0.0, yRef = 0.0;
            float dir = 0.0f;
            gisReadObject(gisID_, object_, x_, y_, kMaxGisVertices, n, xRef, yRef, dir, dir, false);
        }
        // The object is named with its place in the layer (the objects typed so far).
        std::array<std::string, 4>& buffer = GisMessageBuffer();
        buffer[0] = "WARNING 2073 - Object ignored.  Only Points, Lines, Polylines & Regions used.";
        buffer[1] = "GIS Object = " + std::string(core::withoutTrailingBlanks(object_.keyword));
        const GisLayerEntry& layer = gisLayer(gisID_, routine_);
        buffer[2] = "   In " + gisObjectOfLayer(layer.gisObjectsTyped, layer.gisLayerName);
        buffer[3].clear();
        gisWriteMessage(0);
    }

    void assignMember(Kind kind, int n) {
        if (kind != Kind::line) {
            if (u_.size() < static_cast<size_t>(n)) {
                u_.resize(static_cast<size_t>(n));
                v_.resize(static_cast<size_t>(n));
            }
            geometry::GEO_SHIFT(xs_, ys_, n, frame_.originX, frame_.originY, frame_.angle, u_, v_);
        }
        std::string valueText;
        if (modes_.integerValues) {
            intValue_ = roundedAttribute(value_);
            valueText = core::AINTEGER(intValue_);
        } else {
            valueText = core::AREAL(value_);
        }
        const std::string keyword(core::withoutTrailingBlanks(object_.keyword));
        std::string progress = "...GIS " + keyword + " (" + core::formatInteger(n, 6);
        if (kind == Kind::region) {
            progress += " vertices /" + core::formatInteger(object_.nr, 3) + " polygons) assigned " +
                        valueText + " to";
        } else {
            progress += " vertices) assigned a value of " + valueText + " to";
        }
        platform::console().write(progress);
        switch (kind) {
            case Kind::point: assignPoints(n); break;
            case Kind::line: assignLine(n); break;
            default: assignRegion(n); break;
        }
        const bool pointsWord = modes_.faces || modes_.countOnly || modes_.cellsAndFaces;
        platform::console().line(core::formatInteger(assigned_, 6) + (pointsWord ? " points" : " cells"));
    }

    // ---- points and lines -------------------------------------------------------------------

    bool inArrays(int64_t r, int64_t c) const { return r >= 1 && r <= arrays_.M && c >= 1 && c <= arrays_.N; }
    int64_t at(int64_t r, int64_t c) const {
        return geometry::cellIndex(arrays_.M, arrays_.N, static_cast<int>(r), static_cast<int>(c));
    }

    // Ends the run when an array to be written holds fewer than M x N elements.
    template <class T>
    void requireArray(std::span<T> a) const {
        if (static_cast<int64_t>(a.size()) < elements_) gisShouldNotBeHere(routine_);
    }

    void requirePointArrays() const {
        if (modes_.integerValues) {
            requireArray(arrays_.intCell);
        } else if (!modes_.faces) {
            requireArray(arrays_.cell);
        } else {
            requireArray(arrays_.east);
            requireArray(arrays_.north);
        }
    }

    // One face element: set to the value, or raised by the face share with `add`.
    void writeFace(std::span<float> a, int64_t r, int64_t c, float share) {
        if (!inArrays(r, c)) return;
        float& e = a[static_cast<size_t>(at(r, c))];
        e = modes_.add ? e + share : value_;
        ++assigned_;
    }

    // Local cell (i, j) taken by a point or a line.
    void takeCell(int64_t i, int64_t j) {
        const int64_t r = frame_.rowOffset + i;
        const int64_t c = frame_.colOffset + j;
        if (modes_.integerValues || !modes_.faces) {
            if (!inArrays(r, c)) return;
            if (modes_.integerValues)
                arrays_.intCell[static_cast<size_t>(at(r, c))] = intValue_;
            else
                arrays_.cell[static_cast<size_t>(at(r, c))] = value_;
            ++assigned_;
            return;
        }
        const float share = modes_.halveAddedFaces ? value_ / 2.0f : value_;
        writeFace(arrays_.east, r, c, share);
        writeFace(arrays_.north, r, c, share);
        writeFace(arrays_.east, r, c - 1, share);
        writeFace(arrays_.north, r - 1, c, share);
    }

    void assignPoints(int n) {
        requirePointArrays();
        int fr = 0, fc = 0, lr = 0, lc = 0;
        float minU = 0.0f, minV = 0.0f, maxU = 0.0f, maxV = 0.0f;
        geometry::SET_SUB_GRID_AREA(u_, v_, n, frame_.cellWidth, frame_.rows, frame_.cols, fr, fc, lr, lc,
                                    minU, minV, maxU, maxV);
        window = {fr, fc, lr, lc};
        windowSet = true;
        // Only rows and columns whose cells or faces can lie inside the arrays are visited.
        const int64_t i0 = std::max<int64_t>(fr, 1 - int64_t(frame_.rowOffset));
        const int64_t i1 = std::min<int64_t>(lr, int64_t(arrays_.M) + 1 - frame_.rowOffset);
        const int64_t j0 = std::max<int64_t>(fc, 1 - int64_t(frame_.colOffset));
        const int64_t j1 = std::min<int64_t>(lc, int64_t(arrays_.N) + 1 - frame_.colOffset);
        for (int64_t i = i0; i <= i1; ++i) {
            for (int64_t j = j0; j <= j1; ++j) takeCell(i, j);
        }
    }

    // Local coordinates of vertex p (0-based) of a line: the differences rounded to single, the
    // turn in single precision.
    void localPoint(int p, float& u, float& v) const {
        const float dx = static_cast<float>(xs_[static_cast<size_t>(p)] - frame_.originX);
        const float dy = static_cast<float>(ys_[static_cast<size_t>(p)] - frame_.originY);
        u = dx * cosA_ + dy * sinA_;
        v = dy * cosA_ - dx * sinA_;
    }

    void assignLine(int n) {
        requirePointArrays();
        if (cellRows_.empty()) {
            cellRows_.resize(kMaxSegmentCells);
            cellCols_.resize(kMaxSegmentCells);
        }
        int segmentCells = 0;
        float u1 = 0.0f, v1 = 0.0f;
        if (n >= 1) localPoint(0, u1, v1);
        for (int s = 2; s <= n; ++s) {
            float u2 = 0.0f, v2 = 0.0f;
            localPoint(s - 1, u2, v2);
            int fr = 0, lr = 0, fc = 0, lc = 0;
            int count = 0;
            geometry::GRIDLINE_5(u1, v1, u2, v2, false, frame_.cellWidth, frame_.cellHeight, fr, lr, fc, lc,
                                 count, cellRows_, cellCols_, kMaxSegmentCells, 0, 0);
            for (int k = 0; k < count; ++k) {
                const int i = cellRows_[static_cast<size_t>(k)];
                const int j = cellCols_[static_cast<size_t>(k)];
                if (i >= 1 && i <= frame_.rows && j >= 1 && j <= frame_.cols) takeCell(i, j);
            }
            segmentCells = count;
            u1 = u2;
            v1 = v2;
        }
        window = {2, 1, n, segmentCells};
        windowSet = true;
    }

    // ---- regions ----------------------------------------------------------------------------

    [[noreturn]] static void regionMemoryError() {
        platform::Console& con = platform::console();
        if (con.lineOpen()) con.newline();
        con.line("ERROR - Could not allocate memory (RAM) for Inside Region == Method B.");
        core::EXITS();
    }

    void assignRegion(int n) {
        if (copyInside) requireArray(inside);
        const size_t elements = static_cast<size_t>(elements_);
        // The region's work space is counted beside the grids while it lives.
        grids::MemoryClaim room;
        if (room.add(elements, sizeof(uint8_t) + sizeof(int8_t)) != 0) regionMemoryError();
        std::unique_ptr<uint8_t[]> mask(new (std::nothrow) uint8_t[elements]);
        if (!mask) regionMemoryError();
        std::unique_ptr<int8_t[]> crossings(new (std::nothrow) int8_t[elements]);
        if (!crossings) regionMemoryError();
        if (copyInside) std::memset(mask.get(), 0, elements);

        std::span<const Pass> passes = kCellPasses;
        if (modes_.faces)
            passes = kFacePasses;
        else if (modes_.cellsAndFaces)
            passes = kCellFacePasses;
        else if (modes_.countOnly)
            passes = kCountPasses;

        const std::span<float> u(u_.data(), static_cast<size_t>(n));
        const std::span<float> v(v_.data(), static_cast<size_t>(n));
        const int nParts = object_.nr;
        const std::span<const int> partEnds(object_.ir);
        const float w = frame_.cellWidth;
        const float h = frame_.cellHeight;
        bool first = true;
        for (const Pass& pass : passes) {
            const float su = first ? (static_cast<float>(frame_.colOffset) + pass.du) * w : pass.du * w;
            const float sv = first ? (static_cast<float>(frame_.rowOffset) + pass.dv) * h : pass.dv * h;
            first = false;
            for (float& e : u) e += su;
            for (float& e : v) e += sv;

            std::span<int32_t> ints;
            std::span<float> reals;
            switch (pass.target) {
                case Target::cells:
                    ints = arrays_.intCell;
                    reals = arrays_.cell;
                    break;
                case Target::east:
                    ints = arrays_.intEast;
                    reals = arrays_.east;
                    break;
                case Target::north:
                    ints = arrays_.intNorth;
                    reals = arrays_.north;
                    break;
                case Target::none: break;
            }
            const bool write = pass.target != Target::none;
            if (write && modes_.integerValues) requireArray(ints);
            if (write && !modes_.integerValues) requireArray(reals);

            int fr = 0, fc = 0, lr = 0, lc = 0;
            int64_t found = 0;
            geometry::GRID_INSIDE_POLYGON(std::span<uint8_t>(mask.get(), elements),
                                          std::span<int8_t>(crossings.get(), elements), ints, reals,
                                          arrays_.M, arrays_.N, w, h, frame_.rowOffset, frame_.colOffset,
                                          true, write, write && modes_.integerValues, write, value_,
                                          modes_.add, fr, fc, lr, lc, found, u, v, {}, n, partEnds, nParts);
            assigned_ += found;
            window = {fr, fc, lr, lc};
            windowSet = true;
        }
        if (copyInside) std::memcpy(inside.data(), mask.get(), elements);
    }

    std::string_view routine_;
    int gisID_;
    GisObject& object_;
    const AttrGridFrame& frame_;
    const AttrGridModes& modes_;
    const AttrGridArrays& arrays_;
    float& value_;
    int64_t& assigned_;
    // Working storage of this call, reused by each of the object's members.
    std::string dataLine_;
    std::vector<double> x_, y_;             // vertices of one member, read from the layer
    std::vector<float> u_, v_;              // their local coordinates
    std::vector<int> cellRows_, cellCols_;  // cells of one line segment (made for the first line)
    int64_t elements_ = 0;                  // M x N, 0 when either is not positive
    float cosA_ = 1.0f, sinA_ = 0.0f;
    int32_t intValue_ = 0;
    std::span<const double> xs_, ys_;
};

}  // namespace

void gisAssignToGrid(int gisID, const AttrGridFrame& frame, const AttrGridModes& modes,
                     const AttrGridArrays& arrays, int64_t& assigned) {
    GisObject object;  // the object record of this call
    Assignment a("gisAssignToGrid", gisID, object, frame, modes, arrays, attrGridState().value1, assigned);
    if (!a.readNext(true)) return;
    a.assignMembers(true, {}, {}, 0);
}

void gisAssignToGrid2(int gisID, GisObject& object, const AttrGridFrame& frame, const AttrGridModes& modes,
                      const AttrGridArrays& arrays, bool readValue, bool readObject,
                      std::span<const double> givenX, std::span<const double> givenY, int givenCount,
                      int64_t& assigned, AttrGridWindow& window, std::span<uint8_t> insideFlags) {
    Assignment a("gisAssignToGrid2", gisID, object, frame, modes, arrays, attrGridState().value2, assigned);
    a.inside = insideFlags;
    a.copyInside = true;
    if (readObject) {
        if (!a.readNext(readValue)) return;
    } else {
        givenCount = std::max(givenCount, 0);
        if (givenCount > kMaxGisVertices) {
            platform::console().newline();
            platform::console().line("ERROR - More than " + core::AINTEGER(kMaxGisVertices) +
                                     " vertices given for one GIS object [gisAssignToGrid2].");
            core::EXITS();
        }
        if (givenX.size() < static_cast<size_t>(givenCount) ||
            givenY.size() < static_cast<size_t>(givenCount)) {
            gisShouldNotBeHere("gisAssignToGrid2");
        }
    }
    a.assignMembers(readObject, givenX, givenY, givenCount);
    if (a.windowSet) window = a.window;
}

void resetAttrGridState() { attrGridState() = AttrGridState{}; }

}  // namespace gm::gis
