// The two layer formats behind one small interface: the format-neutral routines of
// gislayer_open.h and gislayer_io.h find the format of a slot once (layerFormat) and call it,
// instead of choosing between MapInfo and shapefile code in every routine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gis/layers.h"

namespace gm::gis {

class LayerFormat {
public:
    virtual ~LayerFormat() = default;

    // Opens the files of slot `gisID` for mode code ("I " or "O "); false when an input layer
    // could not be opened (the slot is then left free by the caller).
    virtual bool open(int gisID, const std::string& name, const std::string& code,
                      std::string_view geometryLetters, bool allowDbfCsv) const = 0;
    // Closes every unit of the slot.
    virtual void close(int gisID) const = 0;

    virtual void readHeader(int gisID, GisLayerEntry& layer) const = 0;
    virtual int numberAttributes(int gisID) const = 0;
    // The name of attribute `position` (from 1, at most numberAttributes) as the layer gives it.
    virtual std::string attributeName(int gisID, int position) const = 0;
    virtual int numberRecords(int gisID) const = 0;
    virtual void gotoBeginningOfData(int gisID, GisLayerEntry& layer) const = 0;
    // Types the next object; false at the end of the objects. Sets gisEndOfData.
    virtual bool objectType(int gisID, GisLayerEntry& layer, GisObject& object) const = 0;
    // Reads the typed object's vertices; false when they could not be read. centreMissing is
    // cleared when the layer gave the object's centre itself.
    virtual bool readObject(int gisID, GisLayerEntry& layer, GisObject& object, std::vector<double>& x,
                            std::vector<double>& y, int maxNodes, int& nNodes, bool& centreMissing,
                            double& xRef, double& yRef, bool allVertices) const = 0;
    // The attribute record of the object just typed, as one comma-separated line.
    virtual void readRecord(int gisID, GisLayerEntry& layer, const GisObject& object,
                            std::string& line) const = 0;

    virtual void writeHeader(int gisID) const = 0;
    virtual void writeObject(int gisID, GisObject& object) const = 0;
    virtual void writeRecord(int gisID, const GisObject& object, const std::string& dataLine,
                             bool large) const = 0;
};

// The MapInfo MIF/MID format and the shapefile (SHP/SHX/DBF) format.
const LayerFormat& mifLayerFormat();
const LayerFormat& shpLayerFormat();

// The format of an open slot; any other format code is an internal error naming the routine.
const LayerFormat& layerFormat(const GisLayerEntry& layer, std::string_view routine);

// The shapefile set that takes an object of the record's kind: 1 points, multipoints and
// texts, 2 lines, 3 regions; 0 for an object without geometry; -1 for any other kind.
int shapeSetForKind(const GisObject& object);

}  // namespace gm::gis
