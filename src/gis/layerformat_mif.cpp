// The MapInfo MIF/MID layer format.
#include <string>

#include "core/text.h"
#include "core/units.h"
#include "gis/layerformat.h"
#include "gis/mifheader.h"
#include "gis/mifreader.h"
#include "gis/mifwriter.h"
#include "platform/files.h"

namespace gm::gis {

namespace {

class MifFormat final : public LayerFormat {
public:
    // geometryLetters is ignored. OpenmifFile fills the slot's two units and this open always
    // returns true, so a MIF layer never yields gisID 0.
    bool open(int gisID, const std::string& name, const std::string& code, std::string_view,
              bool allowDbfCsv) const override {
        GisLayerHeader& header = gisLayerHeader(gisID);
        OpenmifFile(name, header.mifUnit, header.midUnit, code, allowDbfCsv);
        return true;
    }

    void close(int gisID) const override {
        GisLayerHeader& header = gisLayerHeader(gisID, "gisCloseLayer");
        // Either unit may be 0, as the .mif of a .csv table is, and is then not closed.
        if (header.mifUnit > 0) core::CLOSER(header.mifUnit);
        if (header.midUnit > 0) core::CLOSER(header.midUnit);
    }

    void readHeader(int gisID, GisLayerEntry&) const override { mifReadHeader(gisLayerHeader(gisID)); }

    int numberAttributes(int gisID) const override { return gisLayerHeader(gisID).nAttr; }

    std::string attributeName(int gisID, int position) const override {
        const std::vector<std::string>& names = gisLayerHeader(gisID).attrName;
        // Positions count from 1, and a position past the last name gives an empty name.
        return static_cast<std::size_t>(position) <= names.size() ? names[std::size_t(position) - 1] : "";
    }

    int numberRecords(int gisID) const override {
        platform::FileUnit& mid = core::unitFile(gisLayerHeader(gisID).midUnit);
        // Counts the .mid's lines by reading to its end, stopping at the first read that is not
        // Ok. The unit is rewound before and after, so reading is left at the start, not where it
        // was.
        mid.rewind();
        int lines = 0;
        std::string_view line;
        while (!mid.atEnd() && mid.readLineView(line) == platform::IoStatus::Ok) ++lines;
        mid.rewind();
        return lines;
    }

    void gotoBeginningOfData(int gisID, GisLayerEntry&) const override {
        GisLayerHeader& header = gisLayerHeader(gisID);
        // mifFindData moves the .mif past its header to the first object. The .mid, when open,
        // restarts at its first record so records stay in step with objects.
        mifFindData(header.mifUnit);
        if (header.midUnit > 0) core::unitFile(header.midUnit).rewind();
    }

    bool objectType(int gisID, GisLayerEntry& layer, GisObject& object) const override {
        GisLayerHeader& header = gisLayerHeader(gisID);
        if (header.mifUnit <= 0) {  // an attribute table alone holds no objects
            layer.gisEndOfData = true;
            return false;
        }
        const bool found = mifReadObjectType(header.mifUnit, header.mifLine, header.mifLineRest, object);
        // End of data reflects whether the .mif is at its end after this read.
        layer.gisEndOfData = core::unitFile(header.mifUnit).atEnd();
        return found;
    }

    bool readObject(int gisID, GisLayerEntry& layer, GisObject& object, std::vector<double>& x,
                    std::vector<double>& y, int maxNodes, int& nNodes, bool& centreMissing, double& xRef,
                    double& yRef, bool allVertices) const override {
        GisLayerHeader& header = gisLayerHeader(gisID);
        const bool ok = mifReadObject(header.mifUnit, header.mifTransform, header.mifLineRest, object, x, y,
                                      maxNodes, nNodes, centreMissing, xRef, yRef, allVertices);
        layer.gisEndOfData = core::unitFile(header.mifUnit).atEnd();
        return ok;
    }

    void readRecord(int gisID, GisLayerEntry& layer, const GisObject& object,
                    std::string& line) const override {
        const GisLayerHeader& header = gisLayerHeader(gisID);
        // A failed read ends the run. Otherwise end of data follows the .mid, which is the only
        // file of a .csv table.
        if (!mifReadRecord(header, line)) {
            gisFatal("ERROR 0254 - Failed to read object attribute data record for a " +
                     core::TRIMF(object.keyword) + " object in GIS layer.");
        }
        layer.gisEndOfData = core::unitFile(header.midUnit).atEnd();
    }

    void writeHeader(int gisID) const override {
        const GisLayerHeader& header = gisLayerHeader(gisID);
        mifWriteHeader(gisAttributeDefinition(), header.mifUnit, header.charset);
    }

    void writeObject(int gisID, GisObject& object) const override {
        const GisLayerHeader& header = gisLayerHeader(gisID);
        mifWriteObject(object, header.mifUnit, header.mifStyleLine1, header.mifStyleLine2);
    }

    // The object and the large flag do not matter to this format; the MID line is written as
    // given.
    void writeRecord(int gisID, const GisObject&, const std::string& dataLine, bool) const override {
        mifWriteRecord(gisLayerHeader(gisID).midUnit, dataLine);
    }
};

}  // namespace

const LayerFormat& mifLayerFormat() {
    static const MifFormat format;
    return format;
}

}  // namespace gm::gis
