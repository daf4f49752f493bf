// The GIS layer table and the data shared by every GIS routine: the 100 layer slots, the
// object record, the vertex buffer, the attribute definition of the next layer to create,
// the data lines, the projection texts, the input-layer list with its tracking files and
// the message buffer through which every GIS routine reports.
//
// All of it is one state block, GisLayerCommon, reached through gisCommon(). Texts are
// held without blank padding. Positions that are data keep their 1-based values: part k of
// an object is ir[k-1], vertex p of the buffer is vertX[p-1], attribute i is name[i-1].
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/charsets.h"

namespace gm::gis {

// Capacities of the layer table and its records. Storage grows on demand; these are the
// limits that the routines check (past them the run ends with a clear error).
inline constexpr int kMaxGisLayers = 100;         // slots of the layer table (gisID 1..100)
inline constexpr int kMaxGisParts = 10000;        // parts (sections, rings) of one object
inline constexpr int kMaxGisVertices = 100000;    // vertices of one object to be written
inline constexpr int kMaxReadVertices = 1000000;  // vertices the layer readers take for one object
inline constexpr int kMaxGisAttributes = 256;     // attributes of a layer
inline constexpr int kMaxInputLayers = 1000;      // entries of the input-layer list (999 used)
inline constexpr int kShapeSets = 3;              // shapefile sets per slot: P, L, R

// Layer format codes of GisLayerEntry::gisLayerFormat.
inline constexpr int kGisFormatFree = 0;
inline constexpr int kGisFormatMif = 1;
inline constexpr int kGisFormatShp = 2;
inline constexpr int kGisFormatCsv = -1;  // only while gisOpenLayer runs

// One object: what the readers found or what the writers are to write.
struct GisObject {
    bool none = false;  // object without geometry
    bool point = false;
    bool line = false;           // two-vertex line
    bool pline = false;          // polyline of one section
    bool plineMultiple = false;  // polyline of several sections
    bool region = false;         // one or more polygons
    bool ellipse = false;
    bool rect = false;
    bool roundRect = false;
    bool arc = false;
    bool center = false;  // the last line examined by the MIF object search was a Center line
    bool text = false;
    bool multiPoint = false;
    bool geometryDone = false;  // the coordinate reader or shapefile writer finished the object
    int itemCount = 1;          // sections, polygons or points announced by the object
    int nr = 1;                 // number of parts
    // Part indexes, part k at ir[k-1]. Written objects: the first vertex of each part.
    // Regions read with all vertices: the position of the last vertex of each ring.
    std::vector<int> ir = std::vector<int>(1, 1);
    std::string keyword;  // the object's keyword as read (upper case), for messages

    // Part index k (1-based), growing the storage as needed. A k outside 1..kMaxGisParts
    // ends the run with a clear error.
    int& part(int k);
    // The part index k (1-based) when it is stored, 0 otherwise.
    int partAt(int k) const { return k >= 1 && k <= static_cast<int>(ir.size()) ? ir[k - 1] : 0; }
};

// The coordinates of the object to be written: vertex p at vertX[p-1], vertY[p-1].
struct GisVertexBuffer {
    int nVert = 0;
    std::vector<double> vertX;
    std::vector<double> vertY;

    // Empties the buffer (keeps the storage).
    void clear() { nVert = 0; }
    // Appends one vertex. More than kMaxGisVertices ends the run with a clear error.
    void add(double x, double y);
};

// The attribute list of the next layer to create: attribute i at width[i-1], name[i-1],
// type[i-1]. The type word is such as "Char", "Float", "Integer", "Decimal", "Date",
// "Logical". A "Float" is a .dbf field of 16 characters with 5 decimals, or of its width when that
// is larger (for values known to need more); a MIF column takes no width for it.
struct GisAttributeDefinition {
    int nField = 0;
    std::vector<int> width;
    std::vector<std::string> name;
    std::vector<std::string> type;
    int nRecord = 0;  // record count put into a new DBF header; callers set 0

    // Empties the list.
    void clear();
    // Appends one attribute. More than kMaxGisAttributes ends the run with a clear error.
    void add(std::string_view attrName, std::string_view typeWord, int attrWidth);
};

// One attribute definition as a MIF header line gives it (the MIF column-definition reader).
struct GisAttributeDef {
    std::string name;  // up to 256 characters
    std::string type;  // up to 24 characters
};

// One slot of the layer table.
struct GisLayerEntry {
    std::string gisLayerName;    // name given to gisOpenLayer, trimmed
    int gisLayerFormat = 0;      // kGisFormatFree, kGisFormatMif, kGisFormatShp
    int gisLayerInputIndex = 0;  // position of the layer's path in InputLayerList (input)
    bool gisLayerOpen = false;
    bool gisEndOfData = false;    // the layer's main file is at its end after the latest read
    bool gisLayerOutput = false;  // opened for output
    int gisObjectsTyped = 0;      // objects typed by gisObjectType since the layer's data began
};

// The Transform clause of a MIF header ("Transform Xmultiplier, Ymultiplier, Xdisplacement,
// Ydisplacement"): the file holds its coordinates reduced, and each is read as x * Xmultiplier +
// Xdisplacement, y * Ymultiplier + Ydisplacement, as GDAL reads them.
struct MifTransform {
    bool given = false;  // the header has such a line; without one coordinates are read as they stand
    double xMultiplier = 1.0, yMultiplier = 1.0, xDisplacement = 0.0, yDisplacement = 0.0;
    std::string where;  // how messages name the line: `Line 4 of gauges.mif, "Transform 1, 1, 0, 0"`
    // What the reader keeps under a clause, per position p of the caller's vectors (at p-1): the
    // pair the file gave (rawX, rawY) and the pair handed out through the clause (outX, outY). A
    // coordinate the file leaves empty keeps the value read before it, the file's own; so the
    // clause is applied once to every coordinate.
    std::vector<double> rawX, rawY, outX, outY;
};

// Per-slot MIF header data and attribute list.
struct GisLayerHeader {
    std::string mifLine;                // the last .mif line examined by the object search
    std::string mifLineRest;            // the rest of the current object line after its keyword
    int mifUnit = 0;                    // unit of the .mif file; 0 when none
    int midUnit = 0;                    // unit of the .mid file (or of a CSV table)
    std::string mifStyleLine1;          // written after every MIF object when not blank
    std::string mifStyleLine2;          // written after the first when that is written and this is not blank
    int nAttr = 0;                      // attributes of a MIF layer read
    std::vector<std::string> attrName;  // attribute i at attrName[i-1] (32 characters at most)
    std::vector<std::string> attrType;  // type word as read, such as "Char(50)" (24 at most)
    char mifDelimiter = ',';            // the .mid field delimiter declared by the header's Delimiter line
    MifTransform mifTransform;          // the header's Transform clause (the last such line)
    // The character set of the layer's text: an input's, as its header or .cpg declares it; an
    // output's, as gisOpenLayer was given it (its MIF Charset line, its .cpg files).
    core::LayerCharset charset;
};

// The shapefile sets (GisLayerFiles) and DBF tables (DbfHeader) of each slot, three of each per
// slot, are defined and kept by the shapefile code (shp.h: gisLayerFiles(gisID, set); dbf.h:
// dbfHeader(gisID, set)); gisInitialise and gisInitialiseLayer reset them.

// The whole state of the GIS layers.
struct GisLayerCommon {
    std::array<GisLayerEntry, kMaxGisLayers> GisLayerTable;  // slot gisID at [gisID-1]
    GisVertexBuffer vertexBuffer;                            // GisVertexBuffer
    std::string gisDataLine;              // attribute values of the object to write (gisWriteRecord)
    std::string gisDataLineLarge;         // the same for gisWriteRecordLarge
    GisObject gisO_;                      // the object record that callers pass to the object operations
    GisAttributeDef gisAttributeDef;      // filled by the MIF column-definition reader
    int gisWorkspaceUnit = -1;            // workspace tracking file, -1 when none
    int gisInputLayersMifUnit = -1;       // tracking table .mif, -1 when none
    int gisInputLayersMidUnit = -1;       // tracking table .mid, -1 when none
    int gisInputLayerCount = 0;           // entries of InputLayerList in use
    bool gisInputLayerLimitSaid = false;  // WARNING 0317 given in this run (it is given once)
    int gisLayerBeingRead = 0;  // the layer whose object gisObjectType or gisReadObject reads; else 0
    std::string gisTabExtension = ".tab";
    std::string mifProjectionRef;             // reference CoordSys line for input MIF layers (normalised)
    std::string shpProjectionRef;             // reference projection text for input shapefile layers
    std::string mifCoordSys;                  // CoordSys line of every new MIF layer
    std::string shpProjection;                // projection text of every new shapefile set and grid
    std::vector<std::string> InputLayerList;  // paths of the distinct input layers, entry i at [i-1]
    bool gisSaveDateCheck = false;
    bool gisSaveDateError = false;
    bool gisProjectionError = false;
    GisAttributeDefinition attributeDefinition;             // GisAttributeDefinition
    std::array<GisLayerHeader, kMaxGisLayers> layerHeader;  // GisLayerHeader, slot gisID at [gisID-1]
    int gisLogUnit = 0;                                     // unit of the GIS log; 0 or less: no log
    std::array<std::string, 4> GisMessageBuffer;            // message line n at [n-1]
};

// The one instance of the state block.
GisLayerCommon& gisCommon();
// Back to the state before gisInitialise (for tests). Closes no file.
void resetGisCommon();

// Short names for the members that callers use most.
inline GisObject& gisO_() { return gisCommon().gisO_; }
inline GisVertexBuffer& gisVertexBuffer() { return gisCommon().vertexBuffer; }
inline GisAttributeDefinition& gisAttributeDefinition() { return gisCommon().attributeDefinition; }
inline std::string& gisDataLine() { return gisCommon().gisDataLine; }
inline std::string& mifCoordSys() { return gisCommon().mifCoordSys; }
inline std::string& shpProjection() { return gisCommon().shpProjection; }
inline std::array<std::string, 4>& GisMessageBuffer() { return gisCommon().GisMessageBuffer; }

// One attribute of a layer to create: its name, type word and width (0 for the type's own).
struct AttributeSpec {
    std::string_view name, type;
    int width;
};
// Starts the attribute list of the next layer to create: empties gisAttributeDefinition(), sets
// its record count to 0 and appends the attributes given. Returns it, for callers that append
// more.
GisAttributeDefinition& defineAttributes(std::initializer_list<AttributeSpec> attributes = {});

// Checks a layer handle for the routine named: below 1 prints "Should not be here " +
// routine + "[gisID=0] - please contact ..." and ends the run; above 100 ends the run with
// a clear error naming the limit.
void checkGisID(int gisID, std::string_view routine);
// The slot of a layer handle and its header, after checkGisID(gisID, routine).
GisLayerEntry& gisLayer(int gisID, std::string_view routine = "gisLayer");
GisLayerHeader& gisLayerHeader(int gisID, std::string_view routine = "gisLayerHeader");
// The character set a layer declares (an input's once its header is read). It stays with the
// slot after gisCloseLayer until the slot is taken again.
inline const core::LayerCharset& gisLayerCharset(int gisID) {
    return gisLayerHeader(gisID, "gisLayerCharset").charset;
}
// The first and second object style lines of a layer (mifStyleLine1 and mifStyleLine2 of its
// header), which the MIF writer writes after each object when not blank.
inline std::string& gisObjectStyle(int gisID) {
    return gisLayerHeader(gisID, "gisObjectStyle").mifStyleLine1;
}
inline std::string& gisObjectStyle2(int gisID) {
    return gisLayerHeader(gisID, "gisObjectStyle2").mifStyleLine2;
}

// Prints "Should not be here [" + tag + "] - please contact <address>." after an empty line
// and ends the run.
[[noreturn]] void gisShouldNotBeHere(std::string_view tag);
// The support address named in the internal-error messages (the program's one address).
std::string_view gisSupportContact();

// Sets up the state block once at start-up: all slots free, the message buffer blank, the
// log unit, and the tracking files when their paths are not blank.
void gisInitialise(int logUnit, std::string_view programName, std::string_view workspacePath,
                   std::string_view inputLayerPath);
// Resets one slot before it is reused (its header, shapefile sets and DBF tables).
// gisLayerOpen and gisLayerInputIndex stay.
void gisInitialiseLayer(int gisID);
// Resets an object record: the kind and CENTER flags false, itemCount, nr and ir(1) 1,
// keyword blank; geometryDone and ir(2) onward keep their values.
void gisObjectInitialise(GisObject& object);
// Closes the tracking files (the argument is not used).
void gisCloseTrackingFiles(int unused = 0);

// Prints the message buffer: n empty lines, line 1 (also when blank), then each of lines
// 2..4 that is not blank; the same to the GIS log when gisLogUnit > 0.
void gisWriteMessage(int n);
// Sets line 1 and line 2 of the message buffer (lines 3 and 4 blank, so no detail line of an
// earlier message is printed again) and prints the message after n empty lines.
void gisReport(std::string_view line1, int n = 1, std::string_view line2 = {});
// gisReport, then the fatal exit.
[[noreturn]] void gisFatal(std::string_view line1, std::string_view line2 = {}, int n = 1);
// The same with a third line, after one empty line.
[[noreturn]] void gisFatalLines(std::string_view line1, std::string_view line2, std::string_view line3);
// "   In object N of GIS layer: NAME" for the object that gisObjectType or gisReadObject is reading
// (its number as the objects typed count it), then `more`; empty outside such a read.
std::string gisObjectBeingRead(std::string_view more = {});
// How the reader counts the nodes of a region, for ERROR 0310 (after gisObjectBeingRead):
// ": R rings of P points as a GIS counts them (each ring closed on its first point), held with one
// point more per ring." (with `allRings` false, "the first R rings").
std::string gisRingsCounted(int rings, std::int64_t gisPoints, bool allRings);
// The same for one part of a polyline: ": the vertices of one part of the polyline, as a GIS
// counts them."
std::string gisPartCounted();
// Ends the run when one of the vertices 1..n of object `objectNumber` (from 1) of the layer is no
// finite number, naming the vertex, the object and the layer.
void gisCheckFiniteVertices(int gisID, int objectNumber, const std::vector<double>& x,
                            const std::vector<double>& y, int n);
// How a message names a layer after "of": "GIS layer: NAME".
std::string gisLayerNamed(std::string_view layerName);
// How a message names object `objectNumber` (from 1) of a layer: "object N of GIS layer: NAME".
std::string gisObjectOfLayer(int objectNumber, std::string_view layerName);
// Whether the object just typed has no geometry: a null shape or a MIF "None" object (as GIS
// programs write a row added without geometry, or a line whose vertices were all deleted), or a
// polyline, region or multipoint of no part or point.
bool gisObjectWithoutGeometry(const GisObject& object);
// "WARNING - An object without geometry is skipped." after an empty line, then "   In " and the
// object, object `objectNumber` (from 1) of the open layer, named as by gisObjectOfLayer.
void gisWarnObjectWithoutGeometry(int gisID, int objectNumber);
// Whether a reader of regions takes the object as a region: a region, or a MIF Rect, which is the
// region of its four corners (gisReadRegion, gislayer_io.h).
inline bool gisTakenAsRegion(const GisObject& object) { return object.region || object.rect; }
// The first line of the WARNING for an object that a reader passes over for its kind:
// "WARNING - Object is not " + taken + " and is being skipped." (taken: "a point", "a region", ...).
std::string gisNotTakenWarning(std::string_view taken);
// An object that a reader passes over for its kind: `warning` after an empty line, then "   In ",
// the object's keyword as the layer gives it and " " before the object, object `objectNumber`
// (from 1) of the open layer, named as by gisObjectOfLayer ("   In MULTIPOINT object 2 of GIS
// layer: marks.mif").
void gisWarnObjectPassedOver(int gisID, int objectNumber, const GisObject& object, std::string_view warning);
// The objects of one kind that a reader passed over in the open layer past those it named:
// "WARNING - ... and " + count + " more " + the object keyword (when not empty) + " objects of
// GIS layer: NAME are passed over." after an empty line ("object ... is" for one), the layer named
// as by gisObjectOfLayer.
void gisWarnMorePassedOver(int gisID, std::string_view keyword, int count);
// The same for objects without geometry: "WARNING - ... and " + count + " more objects without
// geometry of GIS layer: NAME are skipped." ("object ... is" for one).
void gisWarnMoreWithoutGeometry(int gisID, int count);
// A layer from which a reader took no object at all: "WARNING - No " + what + " is taken from the
// GIS layer " + the layer's name in double quotes, then ": " + consequence when one is given, and
// "." after an empty line.
void gisWarnNothingTaken(int gisID, std::string_view what, std::string_view consequence = {});
// Ends the run when the object, object `objectNumber` (from 1) of the open layer, is a region of
// more than one part (several polygons, or one with holes): "ERROR - Multiple region objects not
// yet supported" + forWhat + ".  Please disaggregate / remove holes." after an empty line, then
// "   In " and the object named as by gisObjectOfLayer. Any other object passes.
void gisRefuseMultiPartRegion(int gisID, int objectNumber, const GisObject& object,
                              std::string_view forWhat = {});
// Ends the run when the object, object `objectNumber` (from 1) of the open layer, is a polyline of
// more than one section (a MIF "Pline Multiple" of two or more, one of one section being typed as
// a pline; a shapefile polyline of several parts): "ERROR -
// Combined polylines not yet supported.  Please disaggregate." after an empty line, then "   In "
// and the object named as by gisObjectOfLayer. Any other object passes.
void gisRefuseMultiPartLine(int gisID, int objectNumber, const GisObject& object);

}  // namespace gm::gis
