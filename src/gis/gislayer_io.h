// Reading and writing open GIS layers of either format: every operation takes the layer's gisID
// and dispatches on its format to the MIF/MID code (mifreader.h, mifwriter.h) or the shapefile
// code (shp.h, dbf.h). They keep the layer's gisEndOfData up to date, give each object read a
// reference point, direction and length, and send each object written to its shapefile set.
//
// The reading loop of a caller:
//     int id = gisOpenLayer(name, "", "I ", false);
//     gisReadHeader(id);
//     while (!gisLayer(id).gisEndOfData) {
//         if (!gisObjectType(id, gisO_())) continue;
//         gisReadRecord(id, gisO_(), line);
//         gisReadObject(id, gisO_(), x, y, maxNodes, nNodes, xRef, yRef, angle, length, true);
//     }
//     gisCloseLayer(id);
// The writing sequence: fill gisAttributeDefinition() and mifCoordSys()/shpProjection(); open
// with "O " (and the geometry letters of a shapefile); gisWriteHeader; per object
// gisObjectInitialise, set a kind flag, nr and ir, fill gisVertexBuffer() and gisDataLine(),
// gisWriteObject, gisWriteRecord; gisCloseLayer.
#pragma once

#include <string>
#include <vector>

#include "gis/layers.h"

namespace gm::gis {

// Reads the header of a layer opened for input (the .mif header; or the .shp header, the .dbf
// header and the index of the .shp records, checked against the .shx and the .dbf).
void gisReadHeader(int gisID);
// Number of attributes of the layer (MIF: nAttr; shapefile: the .dbf field count).
int gisNumberAttributes(int gisID);
// How a message names attribute `position` (from 1) of the layer: `attribute 2 "Distance"`, or
// past its last attribute `attribute 8 (the layer has 7)`. The name as the layer holds it, in
// UTF-8 (gisTextInUtf8).
std::string gisAttributeOfLayer(int gisID, int position);
// The same followed by " of " and object `objectNumber` (from 1) of the layer named as by
// gisObjectOfLayer: `attribute 2 "Distance" of object 1 of GIS layer: cuts.shp`.
std::string gisAttributeOfObject(int gisID, int objectNumber, int position);
// Text of the open layer `gisID` as the console shows it: in UTF-8 from the set the layer
// declares (core::textInUtf8).
std::string gisTextInUtf8(int gisID, std::string_view text);
// An attribute line of a layer's object that cannot be read: `heading` after an empty line, the
// line (in UTF-8, gisTextInUtf8) between empty lines, then "   In " and attribute `position` (from 1, the
// value that could not be taken) of object `objectNumber` named as by gisAttributeOfObject; ends the run.
[[noreturn]] void gisAttributeLineFailure(std::string_view heading, int gisID, int objectNumber,
                                          std::string_view line, int position);
// Number of records of the layer (MIF: .mid lines; shapefile: the .dbf header's count).
int gisNumberRecords(int gisID);
// Puts the layer back at its first object.
void gisGotoBeginningOfData(int gisID);

// Reads the kind of the next object into the record (reset first). False when there was none.
bool gisObjectType(int gisID, GisObject& object);
// Reads the coordinates of the object just typed into x, y (position p at [p-1], grown as
// needed up to maxNodes). With allVertices: xRef, yRef a reference point, angle a direction in
// degrees and length the length of the object (see the kinds in the implementation).
void gisReadObject(int gisID, GisObject& object, std::vector<double>& x, std::vector<double>& y, int maxNodes,
                   int& nNodes, double& xRef, double& yRef, float& angle, float& length, bool allVertices);
// Reads the object just typed as a region (gisTakenAsRegion), with all its vertices, in the region
// layout: a region as gisReadObject reads it; a MIF Rect as the region of its four corners, one
// ring closed as GDAL reads it: (xmin ymin) (xmax ymin) (xmax ymax) (xmin ymax) (xmin ymin) and the
// copy of its second corner, 6 nodes; the record then holds a region of one part. xRef, yRef: the
// reference point of gisReadObject.
void gisReadRegion(int gisID, GisObject& object, std::vector<double>& x, std::vector<double>& y, int maxNodes,
                   int& nNodes, double& xRef, double& yRef);
// The attribute record of the current object as a comma-separated line.
void gisReadRecord(int gisID, const GisObject& object, std::string& line);

// Writes the header(s) of a layer opened for output.
void gisWriteHeader(int gisID);
// Writes one object from the record and the vertex buffer.
void gisWriteObject(int gisID, GisObject& object);
// Writes gisDataLine (gisWriteRecordLarge: gisDataLineLarge) as the object's record.
void gisWriteRecord(int gisID, const GisObject& object);
void gisWriteRecordLarge(int gisID, const GisObject& object);

}  // namespace gm::gis
