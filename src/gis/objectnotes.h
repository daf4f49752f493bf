// What a run says of the objects of a layer that lie partly or wholly off the grid they are sampled
// from, and of two inputs whose extents do not meet: the object named with its ID, its layer and
// the grid, the first ten of a layer named and the rest counted in one WARNING, and the extents
// said as the WARNING of a layer that takes no value from its grid says them (offgrid.h).
#pragma once

#include <string>
#include <string_view>

#include "gis/layerloop.h"
#include "gis/offgrid.h"

namespace gm::gis {

// A box of the plane: x from xmin to xmax, y from ymin to ymax; none until a point is added.
struct Extent {
    double xmin, xmax, ymin, ymax;
    Extent();
    Extent(double x0, double x1, double y0, double y1) : xmin(x0), xmax(x1), ymin(y0), ymax(y1) {}
    // The box of a grid's cells.
    explicit Extent(const SampledGrid& grid) : Extent(grid.xmin, grid.xmax, grid.ymin, grid.ymax) {}
    // Widens the box to hold the point (a coordinate that is not a number widens nothing).
    void add(double x, double y);
    // Whether the two boxes share a point, their edges included (never when either holds none).
    bool meets(const Extent& other) const;
    // Whether this box holds a point and lies within the other, its edges included.
    bool within(const Extent& other) const;
};

// "x A to B, y C to D", the numbers by AREAL8.
std::string extentText(const Extent& e);

// Says "   The " + what + " spans " and the extent's text ("   The layer spans x 334480. to
// 335290., y 6251880. to 6252520.").
void saySpan(std::string_view what, const Extent& e);

// "object 3 (ID "na_basin.csv") of GIS layer: storage_areas.shp" (as gisObjectOfLayer names it,
// with the ID when it is not empty).
std::string gisObjectWithId(int objectNumber, std::string_view id, std::string_view layerName);

// How an object whose box is `box` lies outside `grid` (named `gridName`): "partly outside the grid
// G", or "wholly outside the grid G" when the box does not meet the grid's.
std::string outsideTheGrid(const Extent& box, const Extent& grid, std::string_view gridName);

// The objects of one layer said one by one against one grid: the first kObjectsNamedPerKind are
// named, the rest counted and said in one WARNING once the layer has been gone through.
class ObjectsNamed {
public:
    // Counts one more object; true while it is among those named.
    bool count() { return ++count_ <= kObjectsNamedPerKind; }
    // The objects counted beyond those named.
    int more() const { return count_ > kObjectsNamedPerKind ? count_ - kObjectsNamedPerKind : 0; }
    // Says the objects beyond those named, when there are any: "WARNING - ... and 5 more
    // <what>s of GIS layer: L lie partly or wholly outside the grid G." ("1 more <what> ...
    // lies ...").
    void sayMoreOutside(std::string_view what, std::string_view layerName, std::string_view gridName) const;

private:
    int count_ = 0;
};

// The lines of one layer that have zero length (every vertex where the first lies: a line that
// crosses nothing and is sampled at that one place), said as the layer is read.
class ZeroLengthLines {
public:
    // `what`: the line as the WARNING calls it ("section", "line").
    ZeroLengthLines(std::string_view layerName, std::string_view what);
    // Whether the line has zero length. Of such lines the first kObjectsNamedPerKind are said:
    // "WARNING - The <what> has zero length (every vertex at x X, y Y)." (AREAL8) and "   In " with
    // the object named as by gisObjectOfLayer.
    bool note(const LineObject& line);
    // Once the layer is read, the rest counted, when there are any: "WARNING - ... and N more
    // <what>s of GIS layer: L have zero length." ("1 more <what> ... has").
    void sayMore() const;

private:
    std::string layer_;
    std::string what_;
    ObjectsNamed named_;
};

}  // namespace gm::gis
