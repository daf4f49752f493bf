// The geometry files of ESRI shapefile layers: the main file (.shp), its index (.shx) and the
// projection file (.prj); the attribute table (.dbf) is opened here and handled in dbf.h.
//
// An output layer holds up to three geometry sets, each a shapefile of its own named after the
// layer with "_P", "_L" or "_R": set 1 points (shape type 1; multipoints and texts go there too),
// set 2 lines (type 3), set 3 regions (type 5). An input layer uses set 1.
//
// Byte order: the file code, file length and record headers are big-endian, everything else
// little-endian. Records are composed and taken apart in memory (bytes.h) and each file is
// reached through one unit; so units[1] and units[3] of GisLayerFiles (the big-endian
// connections of a design that swaps bytes through a second unit) stay 0.
//
// Reading moves from record to record by each record's content length: gisReadHeader indexes
// the records of the .shp once; the .shx is not needed and not read. A record is then read
// whole, so an object whose coordinates are read only in part (or not at all) never moves the
// next read off its record. Counts inside a record that are negative or do not fit its length
// end the run with a clear error. A file cut short inside a record gives the objects before it;
// reading the cut record then ends the run with ERROR 0425 (in its header, type, box or counts)
// or ERROR 0430 (in its points), as a sequential reader would meet the end of the file.
//
// Writing: output files are created empty (never left with old bytes at their end). A region's
// rings are closed and written in the orientation standard readers expect: outer rings
// clockwise, holes (rings inside an odd number of other rings) counter-clockwise.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gis/dbf.h"
#include "gis/layers.h"

namespace gm::gis {

inline constexpr int kShpHeaderWords = 50;  // the 100-byte header in 16-bit words

// Our own reading state of an input set (not part of the file's data).
struct ShpReader {
    std::vector<std::int64_t> recordStart;  // byte offset of record i (1-based) at [i-1]
    std::vector<std::int32_t> recordWords;  // content length of record i in 16-bit words
    std::vector<std::int64_t> recordBytes;  // content bytes of record i in the file: fewer when
                                            // the file is cut inside it, -1 inside its header
    int nextRecord = 1;                     // record read by the next shpReadObjectType
    int currentRecord = 0;                  // record last read by shpReadObjectType; 0 before
    std::vector<unsigned char> content;     // content of the current record, as far as the file holds it
    std::size_t available = 0;              // its size
    int partCount = 0;                      // parts of the current polyline or polygon
    int pointCount = 0;                     // points of the current record
    std::size_t partsAt = 0;                // byte offset of the part table in content
    std::size_t pointsAt = 0;               // byte offset of the points in content
    int multiPointNext = 1;                 // point of a multipoint given by the next read
    bool lastCutShort = false;              // the last record runs past the end of the file
};

// One geometry set of a layer slot.
struct GisLayerFiles {
    // Units, unit k at units[k-1]: 1 .shp, 2 unused, 3 .shx, 4 unused, 5 .prj; 0 when not open.
    std::array<int, 5> units{};
    std::int32_t fileCode = 0;                                // input: as read; output: 9994
    std::int32_t fileLength = 0;                              // .shp length in 16-bit words
    std::int32_t version = 0;                                 // 1000
    std::int32_t shapeType = 0;                               // of the set's header
    std::int32_t recordType = 0;                              // of the record last read or written
    std::int32_t recordCount = 0;                             // records written so far
    std::int32_t recordOffset = 0;                            // offset of the next record in 16-bit words
    double xmin = 0.0, ymin = 0.0, xmax = -1.0, ymax = -1.0;  // extents of the set
    // The .cpg of the set (its character set): as read beside an input set (empty when there is
    // none); written beside an output set when not empty.
    std::string cpg;
    std::string cpgFile;  // input: the name of the .cpg read (as found); empty when there is none

    ShpReader reader;  // input only

    // Output work space for one record (kept to spare an allocation per object).
    std::vector<unsigned char> recordBytes;
    std::vector<double> ringX, ringY;
    std::vector<int> ringStart;
};

// The set (1..3) of a layer slot.
GisLayerFiles& gisLayerFiles(int gisID, int set);
// The slot's three sets and three .dbf tables back to their initial values.
void resetShapefileSlot(int gisID);
// Every slot's sets and tables back to their initial values.
void resetShapefileTables();

// The name of a shape type (0..32; any other type is "Unknown").
std::string_view shapeTypeName(int type);

// Opens the files of one geometry set. mode "I ": the .shp and the
// .dbf, and reads the first line of the .cpg into set.cpg (its name into set.cpgFile) when there
// is one (found as the .dbf is: by its exact name, else ignoring case); with a non-blank letter the lettered
// name (layer_L.shp), returning false when it does not exist. mode "O ": creates layer_<letter>.shp, .shx,
// .prj and .dbf, and layer_<letter>.cpg holding set.cpg when that is not empty (when it is empty, an earlier
// .cpg under that name, in any case, goes with the set's commit). The .dbf unit goes to dbfUnit. The file
// name must have the extension ".shp" (".dbf" with allowDbfCsv, when only the table is opened).
bool OpenshpFile(std::string_view fileName, std::string_view letter, int& dbfUnit, GisLayerFiles& set,
                 std::string_view mode, bool allowDbfCsv);
// The .shp that OpenshpFile opens to read the set of that name without a letter: the name itself
// when it exists, else the file of its folder that matches it ignoring case, else the name.
// Opens and prints nothing.
std::string shpInputFile(std::string_view fileName);

// The name of the projected coordinate system of a .prj line (upper-cased in place), or blank
// with WARNING 0420 when the line has no "PROJCS[".
std::string prjCheckProjcs(std::string& line);

// Reads the 100-byte header of a .shp or .shx from the start of the file on unit.
void shpReadHeader(int unit, std::int32_t& fileCode, std::int32_t& fileLength, std::int32_t& version,
                   std::int32_t& shapeType, double& xmin, double& ymin, double& xmax, double& ymax);

// Indexes the records of an input set's .shp (from byte 100 to the end of the file; a last
// record cut short counts) and warns when the .dbf holds more records. Returns the number of
// records.
int shpIndexRecords(GisLayerFiles& set, const DbfHeader& dbf);
// Number of records indexed; whether every record was read.
int shpRecordsInFile(const GisLayerFiles& set);
bool shpAtEnd(const GisLayerFiles& set);
// Back to the first record.
void shpRewindRecords(GisLayerFiles& set);
// Passes over the next record without reading it.
void shpSkipRecord(GisLayerFiles& set);

// Reads the next record and sets the kind, counts and (polylines) part table of the object.
// Always true when it returns; the caller checks shpAtEnd before.
bool shpReadObjectType(GisLayerFiles& set, std::int32_t& recordType, GisObject& object);

// The points of the current record, positions from 1 in x and y (grown as needed up to
// maxNodes): a point; the next point of a multipoint per call; the next part of a polyline per
// call (object.nr counts the parts read); all rings of a polygon in the region layout (each
// ring, closed by its first point when the file leaves it open, followed by a copy of its second
// point; ir(k) the position of ring k's last point).
// With allVertices false nothing beyond the first position is stored. Always true.
bool shpReadObject(GisLayerFiles& set, std::int32_t recordType, GisObject& object, std::vector<double>& x,
                   std::vector<double>& y, int maxNodes, int& nNodes, bool allVertices);

// False when requested <= limit; otherwise ERROR 0310, the object being read and `counted` (as
// mifNodeLimitError), and the run ends.
bool shpNodeLimitError(int requested, int limit, std::string_view counted = {});

// Writes the 100-byte header of the set's .shp or .shx on unit (from its start).
void shpWriteHeader(GisLayerFiles& set, int unit);

// Writes one object from the record and GisVertexBuffer as the next .shp record and .shx entry,
// and widens the set's extents.
void shpWriteObject(GisObject& object, GisLayerFiles& set);

// Finishes every set of an output shapefile layer: the .dbf's end byte and record count, the
// final length and extents in the .shp and .shx headers. Nothing for a MIF layer.
void gisWriteEoF(int gisID);

}  // namespace gm::gis
