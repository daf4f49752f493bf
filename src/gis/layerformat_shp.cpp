// The shapefile layer format: three geometry sets (points, lines, regions) of .shp, .shx and
// .dbf files per slot; input layers read set 1.
#include <cstdint>
#include <string>

#include "core/charsets.h"
#include "core/fixedfmt.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/units.h"
#include "gis/dbf.h"
#include "gis/layerformat.h"
#include "gis/projection.h"
#include "gis/shp.h"
#include "platform/console.h"

namespace gm::gis {

namespace {

// The set of an output shapefile layer that takes an object; a set that the layer was not
// opened with ends the run with a clear error.
GisLayerFiles& outputSet(int gisID, int set) {
    GisLayerFiles& files = gisLayerFiles(gisID, set);
    // A set counts as opened only when both its .shp unit and its .dbf unit are positive. set runs
    // 1 to 3 and indexes the letter and kind tables.
    if (files.units[0] <= 0 || dbfHeader(gisID, set).dbfUnit <= 0) {
        static constexpr const char* kLetters[] = {"P", "L", "R"};
        static constexpr const char* kKinds[] = {"point", "line", "region"};
        gisFatal("ERROR - A " + std::string(kKinds[set - 1]) + " object cannot be written to GIS layer " +
                 gisLayer(gisID).gisLayerName + ": it was not opened with the geometry letter " +
                 kLetters[set - 1] + ".");
    }
    return files;
}

class ShpFormat final : public LayerFormat {
public:
    bool open(int gisID, const std::string& name, const std::string& code, std::string_view geometryLetters,
              bool allowDbfCsv) const override {
        // An input layer opens set 1 only and passes every letter on. OpenshpFile's result is what
        // gisOpenLayer turns into gisID 0.
        if (code != "O ") {
            return OpenshpFile(name, geometryLetters, dbfHeader(gisID, 1).dbfUnit, gisLayerFiles(gisID, 1),
                               code, allowDbfCsv);
        }
        // Each letter opens its own set, after trailing blanks are cut: P is set 1 with shape type
        // 1, L is set 2 with type 3, and R is set 3 with type 5 (the shapefile point, polyline and
        // polygon types). Example: "PR" opens sets 1 and 3, so a line object later ends the run in
        // outputSet.
        for (char letter : core::withoutTrailingBlanks(geometryLetters)) {
            int set = 0;
            int shapeType = 0;
            switch (letter) {
                case 'P':
                case 'p':
                    set = 1;
                    shapeType = 1;
                    break;
                case 'L':
                case 'l':
                    set = 2;
                    shapeType = 3;
                    break;
                case 'R':
                case 'r':
                    set = 3;
                    shapeType = 5;
                    break;
                default: gisShouldNotBeHere("OpenshpFileType");
            }
            GisLayerFiles& files = gisLayerFiles(gisID, set);
            files.shapeType = shapeType;
            // gisOpenLayer stores the charset on the header before calling open. An empty .cpg for
            // a declared charset means no .cpg can name it, and the warning names that set's .shp.
            const core::LayerCharset& charset = gisLayerHeader(gisID).charset;
            files.cpg = core::cpgContents(charset);
            OpenshpFile(name, std::string(1, letter), dbfHeader(gisID, set).dbfUnit, files, code,
                        allowDbfCsv);
            if (charset.declared() && files.cpg.empty()) {
                core::warnSetNotDeclared(
                    "No .cpg is written for " + core::unitFile(files.units[0]).name() + " to declare",
                    charset, "a .cpg");
            }
        }
        // A projection given only as a MIF CoordSys, with no shapefile projection text, is
        // reported once, after all sets are opened.
        if (core::BLANK(shpProjection()) && !core::BLANK(mifCoordSys()))
            warnProjectionNotCarried(name, false);
        return true;
    }

    void close(int gisID) const override {
        // Every set is visited whatever letters opened the layer. Units of 0 are skipped.
        for (int s = 1; s <= kShapeSets; ++s) {
            GisLayerFiles& set = gisLayerFiles(gisID, s);
            for (int& unit : set.units)
                if (unit > 0) core::CLOSER(unit);
            DbfHeader& dbf = dbfHeader(gisID, s);
            if (dbf.dbfUnit > 0) core::CLOSER(dbf.dbfUnit);
        }
    }

    void readHeader(int gisID, GisLayerEntry& layer) const override {
        GisLayerFiles& set = gisLayerFiles(gisID, 1);
        DbfHeader& dbf = dbfHeader(gisID, 1);
        // Only set 1 is read. A .dbf opened alone has no .shp unit, and then only the table header
        // is read.
        if (set.units[0] > 0) {
            shpReadHeader(set.units[0], set.fileCode, set.fileLength, set.version, set.shapeType, set.xmin,
                          set.ymin, set.xmax, set.ymax);
            platform::console().line("Shapefile Code: " + core::AINTEGER(set.fileCode) +
                                     "  Length: " + core::AINTEGER(set.fileLength));
            platform::console().line("Shapefile Version: " + core::AINTEGER(set.version) +
                                     "  Type: " + core::AINTEGER(set.shapeType));
        }
        dbfReadHeader(dbf);
        dbf.nRecordsDone = 0;
        // A .cpg declares the set of the text; without one, the .dbf's language driver does.
        core::LayerCharset& charset = gisLayerHeader(gisID).charset;
        if (!set.cpgFile.empty())
            charset = core::cpgCharset(set.cpg, set.cpgFile);
        else if (dbf.dbfUnit > 0)
            charset = core::dbfLanguageDriverCharset(dbf.languageDriver, core::unitFile(dbf.dbfUnit).name());
        else
            charset = {};
        if (set.units[0] > 0) {
            // Indexing comes after the table header is read, since it is given both the set and
            // the table.
            shpIndexRecords(set, dbf);
            // A layer without objects is at its end at once.
            layer.gisEndOfData = shpAtEnd(set);
        }
    }

    int numberAttributes(int gisID) const override { return dbfHeader(gisID, 1).nFields; }

    std::string attributeName(int gisID, int position) const override {
        const std::vector<std::string>& names = dbfHeader(gisID, 1).fieldNameAsRead;
        return static_cast<std::size_t>(position) <= names.size() ? names[std::size_t(position) - 1] : "";
    }

    int numberRecords(int gisID) const override { return dbfHeader(gisID, 1).nRecords; }

    void gotoBeginningOfData(int gisID, GisLayerEntry& layer) const override {
        GisLayerFiles& set = gisLayerFiles(gisID, 1);
        DbfHeader& dbf = dbfHeader(gisID, 1);
        if (set.units[0] > 0) {
            // The headers are read again only to move past them. The locals discard the values, so
            // the bounds and type kept by readHeader stay as they were.
            std::int32_t code, length, version, type;
            double x0, y0, x1, y1;
            shpReadHeader(set.units[0], code, length, version, type, x0, y0, x1, y1);
        }
        dbfReadHeader(dbf);
        dbf.nRecordsDone = 0;
        if (set.units[0] > 0) {
            shpRewindRecords(set);
            layer.gisEndOfData = shpAtEnd(set);
        }
    }

    bool objectType(int gisID, GisLayerEntry& layer, GisObject& object) const override {
        GisLayerFiles& set = gisLayerFiles(gisID, 1);
        DbfHeader& dbf = dbfHeader(gisID, 1);
        if (set.units[0] <= 0) {
            layer.gisEndOfData = true;
            return false;
        }
        // The .shp and .dbf records go in step: an object whose attribute record is marked
        // deleted is passed over with it.
        while (!shpAtEnd(set) && dbfRecordDeleted(dbf, set.reader.nextRecord)) shpSkipRecord(set);
        // The end may be reached through deleted records alone, and that also counts as end of
        // data.
        if (shpAtEnd(set)) {
            layer.gisEndOfData = true;
            return false;
        }
        // The record type is kept on the set so that readObject decodes the same record.
        shpReadObjectType(set, set.recordType, object);
        layer.gisEndOfData = shpAtEnd(set);
        return true;
    }

    // This format leaves centreMissing, xRef and yRef untouched, so they keep whatever the caller
    // set.
    bool readObject(int gisID, GisLayerEntry& layer, GisObject& object, std::vector<double>& x,
                    std::vector<double>& y, int maxNodes, int& nNodes, bool&, double&, double&,
                    bool allVertices) const override {
        GisLayerFiles& set = gisLayerFiles(gisID, 1);
        const bool ok = shpReadObject(set, set.recordType, object, x, y, maxNodes, nNodes, allVertices);
        layer.gisEndOfData = shpAtEnd(set);
        return ok;
    }

    void readRecord(int gisID, GisLayerEntry& layer, const GisObject&, std::string& line) const override {
        DbfHeader& dbf = dbfHeader(gisID, 1);
        const GisLayerFiles& set = gisLayerFiles(gisID, 1);
        // The record of the object just typed (the .dbf record of the same number).
        if (set.reader.currentRecord > 0) dbf.nextRecord = set.reader.currentRecord;
        // dbfReadRecord may set end of data itself; the .dbf unit's end is checked only when it
        // did not.
        dbfReadRecord(dbf, layer.gisEndOfData, line);
        if (!layer.gisEndOfData) layer.gisEndOfData = core::unitFile(dbf.dbfUnit).atEnd();
    }

    void writeHeader(int gisID) const override {
        // The float literal is widened, so the start value is the float nearest 9.0e29. Bounds
        // start inverted (minimums high, maximums low) so the first object written sets them.
        const double farAway = static_cast<double>(9.0e29f);
        for (int s = 1; s <= kShapeSets; ++s) {
            GisLayerFiles& set = gisLayerFiles(gisID, s);
            if (set.units[0] <= 0) continue;
            // units[4] holds the projection text, which is written and closed before the headers.
            if (set.units[4] > 0) {
                core::unitFile(set.units[4]).writeLine(core::TRIMF(shpProjection()));
                core::CLOSER(set.units[4]);
            }
            // The same header goes to units 0 and 2. The record offset starts just after the
            // header words, so the first record sits at kShpHeaderWords.
            shpWriteHeader(set, set.units[0]);
            shpWriteHeader(set, set.units[2]);
            set.xmin = farAway;
            set.ymin = farAway;
            set.xmax = -farAway;
            set.ymax = -farAway;
            set.recordOffset = kShpHeaderWords;
            DbfHeader& dbf = dbfHeader(gisID, s);
            // Each .dbf takes the layer's charset before its header is written.
            dbf.charset = gisLayerHeader(gisID).charset;
            dbfWriteHeader(gisAttributeDefinition(), dbf);
            dbf.nRecordsDone = 0;
        }
    }

    void writeObject(int gisID, GisObject& object) const override {
        const int set = shapeSetForKind(object);
        // An object without geometry goes to every set whose .dbf is open, matching writeRecord's
        // same branch so the sets keep equal record counts.
        if (set == 0) {
            for (int s = 1; s <= kShapeSets; ++s) {
                if (dbfHeader(gisID, s).dbfUnit > 0) shpWriteObject(object, gisLayerFiles(gisID, s));
            }
            return;
        }
        if (set < 0) {
            gisFatal("Should not be here [gisWriteObject-shp].  Please contact " +
                     std::string(gisSupportContact()) + ".");
        }
        if (object.text) {
            // The flags change in place, so the caller sees a text object as a point afterwards.
            object.text = false;
            object.point = true;
        }
        shpWriteObject(object, outputSet(gisID, set));
    }

    void writeRecord(int gisID, const GisObject& object, const std::string&, bool large) const override {
        auto writeTo = [&](DbfHeader& dbf) {
            // The record is counted before it is written, and large chooses the line builder.
            ++dbf.nRecordsDone;
            if (large) {
                dbfdatalinelarge(dbf);
            } else {
                dbfdataline(dbf);
            }
        };
        const int set = shapeSetForKind(object);
        if (set == 0) {
            for (int s = 1; s <= kShapeSets; ++s) {
                DbfHeader& dbf = dbfHeader(gisID, s);
                if (dbf.dbfUnit > 0) writeTo(dbf);
            }
            return;
        }
        if (set < 0) {
            gisFatal(std::string(large ? "Should not be here [gisWriteRecordLarge-dbf]"
                                       : "Should not be here [gisWriteRecord-dbf]") +
                     ".  Please contact " + std::string(gisSupportContact()) + ".");
        }
        // This call is made only for its check: a set that was not opened ends the run before a
        // record is counted.
        outputSet(gisID, set);
        writeTo(dbfHeader(gisID, set));
    }
};

}  // namespace

const LayerFormat& shpLayerFormat() {
    static const ShpFormat format;
    return format;
}

}  // namespace gm::gis
