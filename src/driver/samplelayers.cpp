/*
 * Writes the check and output layers of the line sampling operations through the GIS layer's
 * shared buffers. Each object is built in three steps: gis::gisVertexBuffer is filled (setPoint,
 * setSegment or a loop), gis::gisDataLine is filled by a record helper, and then writeObject runs.
 * writeObject raises one kind flag on the layer's GisObject for the write and lowers it
 * afterwards. Because the buffers are shared, the vertices and the record of one object must both
 * be set before the next object is begun. The open functions call gis::defineAttributes just
 * before each gisOpenLayer, so each layer opens with the attribute list set last.
 */
#include "driver/samplelayers.h"

#include "core/fixedfmt.h"
#include "core/text.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/layers.h"

namespace gm::driver {
namespace {

// Blanks are trimmed by core::TRIMF before quoting, so "  Main " is written as the quoted text
// Main.
void appendQuoted(std::string& out, std::string_view text) { out += core::quoted(core::TRIMF(text)); }

// Writes the vertex buffer as one object of the given kind with gis::gisDataLine() as its record.
void writeObject(int gisID, gis::GisObject& object, bool gis::GisObject::*kind) {
    // Only one kind flag is raised per write and it is lowered afterwards, so the same GisObject
    // can next be written as a point, a pline or a region.
    object.*kind = true;
    gis::gisWriteObject(gisID, object);
    gis::gisWriteRecord(gisID, object);
    object.*kind = false;
}

void setPoint(double x, double y) {
    gis::GisVertexBuffer& vb = gis::gisVertexBuffer();
    vb.clear();
    vb.add(x, y);
}

void setSegment(double x1, double y1, double x2, double y2) {
    gis::GisVertexBuffer& vb = gis::gisVertexBuffer();
    vb.clear();
    vb.add(x1, y1);
    vb.add(x2, y2);
}

// ---- Long profiles ----

void profileRecord(double elevation, std::string_view type, std::string_view label, double chainage) {
    // The four fields follow the attribute order given in openProfileCheckLayer: elevation in 9
    // places with 3 decimals, type, label, then chainage in 12 places.
    std::string& line = gis::gisDataLine();
    line.clear();
    core::appendFixedOrFull(line, elevation, 9, 3);
    line.push_back(',');
    appendQuoted(line, type);
    line.push_back(',');
    appendQuoted(line, label);
    line.push_back(',');
    core::appendFixedOrFull(line, chainage, 12, 3);
}

}  // namespace

ProfileCheckLayer openProfileCheckLayer(std::string_view name, const core::LayerCharset& charset) {
    // Both Char attributes are 250 wide; Elevation and Chainage are given width 0.
    gis::defineAttributes(
        {{"Elevation", "Float", 0}, {"Type", "Char", 250}, {"Label", "Char", 250}, {"Chainage", "Float", 0}});
    ProfileCheckLayer layer;
    layer.gisID = gis::gisOpenLayer(name, "PL", "O ", false, charset);
    gis::gisWriteHeader(layer.gisID);
    gis::gisObjectInitialise(layer.object);
    return layer;
}

void writeProfileCheck(ProfileCheckLayer& layer, const gridops::ProfileLine& line, const grids::GridHeader& h,
                       gridops::SearchWidths w, std::string_view label) {
    const int gisID = layer.gisID;
    gis::GisObject& object = layer.object;
    // The style is a reference held by the layer, so setting it here changes what every following
    // write carries. It is cleared so the search lines go out with no style before the point
    // symbols are set below.
    std::string& style = gis::gisObjectStyle(gisID);
    style.clear();
    // k counts vertices from 1 to line.m(), and the arrays are read at k - 1.
    for (int k = 1; k <= line.m(); ++k) {
        const double chainage = line.chainage[static_cast<std::size_t>(k - 1)];
        const std::size_t at = static_cast<std::size_t>(k - 1);
        double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
        // The invert cross line uses both ends, at offsets -w.invert and w.invert from vertex k.
        gridops::crossLinePoints(line, h, k, -w.invert, w.invert, x1, y1, x2, y2);
        setSegment(x1, y1, x2, y2);
        // The search lines carry gridops::kMissingInvert as their elevation, since they mark where
        // the search looked, not a result.
        profileRecord(gridops::kMissingInvert, "Invert", label, chainage);
        writeObject(gisID, object, &gis::GisObject::pline);
        // For the bank lines only the far end (x2, y2) of each call is used; the line runs from
        // the vertex itself to the offset +w.bank, and for the right bank to -w.bank.
        gridops::crossLinePoints(line, h, k, 0, w.bank, x1, y1, x2, y2);
        setSegment(line.x[at], line.y[at], x2, y2);
        profileRecord(gridops::kMissingInvert, "Left Bank", label, chainage);
        writeObject(gisID, object, &gis::GisObject::pline);
        gridops::crossLinePoints(line, h, k, 0, -w.bank, x1, y1, x2, y2);
        setSegment(line.x[at], line.y[at], x2, y2);
        profileRecord(gridops::kMissingInvert, "Right Bank", label, chainage);
        writeObject(gisID, object, &gis::GisObject::pline);
    }
    // From here on every object is a point. All invert points share this one style, set once
    // before their loop.
    style = "    Symbol (37,255,12)";
    for (int k = 1; k <= line.m(); ++k) {
        const std::size_t at = static_cast<std::size_t>(k - 1);
        // found is a bit set per vertex. A vertex without kFoundInvert gets no invert point, and
        // likewise below for the two bank bits.
        if (!(line.found[at] & gridops::ProfileLine::kFoundInvert)) continue;
        setPoint(line.invertX[at], line.invertY[at]);
        profileRecord(line.invert[at], "Invert", label, line.chainage[at]);
        writeObject(gisID, object, &gis::GisObject::point);
    }
    for (int k = 1; k <= line.m(); ++k) {
        const std::size_t at = static_cast<std::size_t>(k - 1);
        if (line.found[at] & gridops::ProfileLine::kFoundLeft) {
            // The style is set again before each point because left and right points alternate
            // within the loop and carry different symbols.
            style = "    Symbol (36,16711680,12)";
            setPoint(line.leftX[at], line.leftY[at]);
            profileRecord(line.leftBank[at], "Left Bank", label, line.chainage[at]);
            writeObject(gisID, object, &gis::GisObject::point);
        }
        if (line.found[at] & gridops::ProfileLine::kFoundRight) {
            style = "    Symbol (36,15774720,12)";
            setPoint(line.rightX[at], line.rightY[at]);
            profileRecord(line.rightBank[at], "Right Bank", label, line.chainage[at]);
            writeObject(gisID, object, &gis::GisObject::point);
        }
    }
}

// ---- Breaklines ----

namespace {

// The fields match the output layer's Z, dZ, Width and Options: Z in 16 places, dZ fixed at 0,
// then the width.
void outputRecord(double z, float width, std::string_view options) {
    std::string& line = gis::gisDataLine();
    line.clear();
    core::appendFixedOrFull(line, z, 16, 3);
    line.push_back(',');
    core::appendFixedOrFull(line, 0.0, 8, 3);
    line.push_back(',');
    core::appendFixedOrFull(line, width, 8, 3);
    line.push_back(',');
    appendQuoted(line, options);
}

// zWidth is 9 for transect lines and cell points, and 16 for buffer polygons, whose Z may be 99999
// or the NODATA value.
void checkRecord(double z, int zWidth, int count, std::string_view options) {
    std::string& line = gis::gisDataLine();
    line.clear();
    core::appendFixedOrFull(line, z, zWidth, 3);
    line.push_back(',');
    // The count is written in 8 places, and in full when wider.
    core::appendIntegerOrFull(line, count, 8);
    line.push_back(',');
    appendQuoted(line, options);
}

}  // namespace

BreaklineLayers openBreaklineLayers(std::string_view outputName, std::string_view checkName,
                                    const core::LayerCharset& charset) {
    BreaklineLayers layers;
    // Output attributes are defined before this layer opens; the check layer's set below replaces
    // them only after the output layer is already open.
    gis::defineAttributes(
        {{"Z", "Float", 0}, {"dZ", "Float", 0}, {"Width", "Float", 0}, {"Options", "Char", 20}});
    layers.output = gis::gisOpenLayer(outputName, "PL", "O ", false, charset);
    gis::gisWriteHeader(layers.output);
    gis::gisObjectInitialise(layers.outputObject);
    // Without a check name the layer is not opened, and layers.check keeps 0.
    if (!checkName.empty()) {
        gis::defineAttributes({{"Z", "Float", 0}, {"Count", "Integer", 0}, {"Options", "Char", 20}});
        layers.check = gis::gisOpenLayer(checkName, "PLR", "O ", false, charset);
        gis::gisWriteHeader(layers.check);
        gis::gisObjectInitialise(layers.checkObject);
    }
    return layers;
}

void writeBreaklinePoint(BreaklineLayers& layers, double x, double y, float z, std::string_view options) {
    setPoint(x, y);
    // The float z is widened to double for the record; Width is 0.
    outputRecord(z, 0.0f, options);
    writeObject(layers.output, layers.outputObject, &gis::GisObject::point);
}

void writeBreaklineLine(BreaklineLayers& layers, const std::vector<double>& x, const std::vector<double>& y,
                        float width, std::string_view options) {
    gis::GisVertexBuffer& vb = gis::gisVertexBuffer();
    vb.clear();
    // Vertices go in the order given, pairing x[k] with y[k].
    for (std::size_t k = 0; k < x.size(); ++k) vb.add(x[k], y[k]);
    outputRecord(99999.0, width, options);
    writeObject(layers.output, layers.outputObject, &gis::GisObject::pline);
}

void writeBreaklineCheck(BreaklineLayers& layers, const gridops::BreaklineSample& s, float nodata,
                         std::string_view options) {
    using gridops::BreaklineOutcome;
    const int gisID = layers.check;
    gis::GisObject& object = layers.checkObject;
    // A transect rule adds its sampled segment as a line with Z 99999 and count -99.
    if (s.rule == gridops::BreaklineRule::transect) {
        setSegment(s.endX1, s.endY1, s.endX2, s.endY2);
        checkRecord(99999.0, 9, -99, options);
        writeObject(gisID, object, &gis::GisObject::pline);
    }
    if (s.hasCellPoint) {
        setPoint(s.cellX, s.cellY);
        // The cell point is written with count 1 and the sample's elevation.
        checkRecord(s.elevation, 9, 1, options);
        writeObject(gisID, object, &gis::GisObject::point);
    }
    if (s.rule == gridops::BreaklineRule::buffer) {
        gis::GisVertexBuffer& vb = gis::gisVertexBuffer();
        vb.clear();
        // Exactly 13 vertices of s.polygon are written, so the buffer polygon must hold at least
        // that many.
        for (std::size_t k = 0; k < 13; ++k) vb.add(s.polygon.x[k], s.polygon.y[k]);
        // The outcome picks the polygon's Z. For example, outcome value with elevation 12.5 writes
        // 12.5, outside writes 99999, and any other outcome writes nodata.
        const double z = s.outcome == BreaklineOutcome::value     ? static_cast<double>(s.elevation)
                         : s.outcome == BreaklineOutcome::outside ? 99999.0
                                                                  : static_cast<double>(nodata);
        checkRecord(z, 16, s.count, options);
        writeObject(gisID, object, &gis::GisObject::region);
    }
}

}  // namespace gm::driver
