// Calibration points: the modelled value at every point of a layer from the nearest valid cell
// inside a search circle, with the difference from the observed value, written to a point layer,
// a layer of connection lines and a CSV table; optionally the lowest and highest cells of a
// second circle and a MapInfo symbol per class of difference.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/charsets.h"
#include "core/csv.h"
#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/tablelines.h"
#include "core/text.h"
#include "core/units.h"
#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "driver/program_steps.h"
#include "driver/regionlayer.h"
#include "geometry/gridlines.h"
#include "gis/dbf.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/layerloop.h"
#include "gis/layers.h"
#include "gis/offgrid.h"
#include "gis/projection.h"
#include "gridops/regionsample.h"
#include "grids/grid.h"

namespace gm::driver {

namespace {

constexpr int kMaxThresholds = 100;
constexpr float kNoValue = 99999.0f;
constexpr std::size_t kLabelLength = 1000;  // characters of a point's label

// A number field of the table and the records: three decimals in nine characters, or as many as
// the number needs (the missing maximum -99999.000, values of 100000 and more).
std::string field(double v) { return core::formatFixedOrFull(v, 9, 3); }

struct Threshold {
    float value = 0.0f;
    int symbol[3] = {0, 0, 0};
};

// A row of the thresholds table from `row`, left just after its four numbers. Every cell must hold
// a number: a cleared cell is no threshold or symbol number of 0. The three numbers of the symbol
// are whole numbers, also written with a point or an exponent (34.0, 3.4e+01, as pandas and numpy
// write them); `why` receives the line that says why a number of the symbol that is no whole
// number of int is refused.
bool readThresholdRow(core::FreeFormScanner& row, Threshold& t, std::string* why = nullptr) {
    if (row.scanFloat(t.value) != core::Scan::value || !std::isfinite(t.value)) return false;
    static constexpr std::string_view kParts[] = {"shape", "colour", "size"};
    for (int k = 0; k < 3; ++k) {
        core::FreeFormScanner at = row;
        core::Whole whole = core::Whole::yes;
        if (core::scanWhole(row, t.symbol[k], whole) != core::Scan::value) return false;
        if (whole == core::Whole::yes) continue;
        if (why != nullptr) {
            std::string item;
            at.scanText(item);
            *why = "   The symbol " + std::string(kParts[k]) + " " + item +
                   (whole == core::Whole::fraction
                        ? " is not a whole number: the shape, colour and size of a symbol are whole numbers."
                        : " lies beyond the whole numbers read (-2147483648 to 2147483647).");
        }
        return false;
    }
    return true;
}
bool readThresholdRow(std::string_view line, Threshold& t) {
    core::FreeFormScanner row(line);
    return readThresholdRow(row, t);
}

std::vector<Threshold> readThresholds(const std::string& name) {
    sayAfterEmptyLine("Reading calibration point config file: " + core::TRIMF(name));
    say("Maximum number of thrsholds: " + core::AINTEGER(kMaxThresholds));
    int unit = 0;
    core::OPENFREEUNIT(unit, "I ", name);
    platform::FileUnit& file = core::unitFile(unit);
    std::string line;
    if (file.readLine(line) != platform::IoStatus::Ok) {
        sayAfterEmptyLine("ERROR - The calibration point config file holds no line: " + core::TRIMF(name));
        core::EXITS();
    }
    sayAfterEmptyLine("Skipping first line: " + core::TRIMF(line));
    // A table saved without its header: line 1 reads as a threshold row, said at line 2.
    Threshold headerRow;
    core::HeaderLine header(core::TRIMF(name), "the thresholds table", line,
                            readThresholdRow(line, headerRow));
    std::vector<Threshold> rows;
    core::TableRowNotes notes(core::TRIMF(name), "the thresholds table");
    // The first threshold below the one before it, told once the count is.
    std::int64_t unorderedAt = 0;
    std::string unorderedLine;
    while (file.readLine(line) == platform::IoStatus::Ok) {
        if (core::tableEndsAt(line, file)) break;
        if (Threshold first; rows.empty())
            header.settle(readThresholdRow(line, first) && !(first.value >= headerRow.value));
        if (static_cast<int>(rows.size()) + 1 > kMaxThresholds) {
            say("ERROR - Number of lines in CP config file exceeds maximum.");
            say("   The limit is " + core::AINTEGER(kMaxThresholds) + " thresholds " +
                core::linePlace(core::TRIMF(name), std::int64_t(rows.size()) + 2) + ".");
            core::EXITS();
        }
        const std::int64_t lineNumber = std::int64_t(rows.size()) + 2;
        notes.row(line, lineNumber);
        Threshold t;
        core::FreeFormScanner row(line);
        if (std::string why; !readThresholdRow(row, t, &why))
            sharedLineError(line, core::TRIMF(name), lineNumber, why);
        notes.afterNumbers(row, line, lineNumber, 4);
        if (unorderedAt == 0 && !rows.empty() && !(t.value >= rows.back().value)) {
            unorderedAt = lineNumber;
            unorderedLine = line;
        }
        rows.push_back(t);
    }
    header.settle(false);
    sayAfterEmptyLine("Number of thresholds in CP file: " + core::AINTEGER(static_cast<int>(rows.size())));
    core::CLOSER(unit);
    if (rows.size() < 2) {
        say("ERROR - Less than two thresholds found.");
        core::EXITS();
    }
    if (unorderedAt > 0) {
        core::failWithTableLine("ERROR - Thresholds in CP config file not in increasing order.",
                                unorderedLine, core::TRIMF(name), unorderedAt);
    }
    say("   Finished reading config file.");
    return rows;
}

// One attribute of the input layer as the result layer describes it.
struct Attribute {
    std::string name;
    std::string type;
    int width = 0;
};

// A type word of a MIF column as a type the layer writers take: "Float" for any float type, the
// word before its parentheses with the width inside them, or, for a word without a width, the
// word itself when the writers know it (Integer, SmallInt and LargeInt as Integer, Logical) and a
// text otherwise (Date, Time, DateTime: the value is carried as text).
Attribute mifAttribute(const std::string& name, const std::string& typeWord) {
    Attribute a{name, "", 0};
    if (core::FLAGEXISTS(typeWord, "Float")) {
        a.type = "Float";
        return a;
    }
    const std::size_t open = typeWord.find('(');
    if (open != std::string::npos) {
        a.type = core::TRIMF(typeWord.substr(0, open));
        const std::size_t close = typeWord.find(')', open);
        const std::string inside =
            typeWord.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        if (!core::readList(inside, a.width)) a.width = 0;
        return a;
    }
    const std::string word = core::UPPERCASE(core::TRIMF(typeWord));
    if (word == "INTEGER" || word == "SMALLINT" || word == "LARGEINT")
        a.type = "Integer";
    else if (word == "LOGICAL")
        a.type = "Logical";
    else {
        a.type = "Char";
        a.width = 254;
    }
    return a;
}

// The attributes of the input layer and whether its third one holds a modelled value.
struct InputAttributes {
    std::vector<Attribute> list;
    bool thirdIsModelled = false;
};

InputAttributes inputAttributes(int id, const std::string& layer) {
    InputAttributes in;
    std::vector<bool> isFloat;
    if (core::ASAME(core::FILEEXT(layer), ".shp")) {
        const gis::DbfHeader& dbf = gis::dbfHeader(id, 1);
        for (int k = 0; k < dbf.nFields; ++k) {
            const std::string& letter = dbf.fieldType[std::size_t(k)];
            // "N" is a number field; "F" is a float field too.
            const bool number = core::FLAGEXISTS(letter, "N") || core::FLAGEXISTS(letter, "F");
            in.list.push_back(
                number ? Attribute{dbf.fieldName[std::size_t(k)], "Float", 0}
                       : Attribute{dbf.fieldName[std::size_t(k)], "Char", dbf.fieldLength[std::size_t(k)]});
            isFloat.push_back(core::FLAGEXISTS(letter, "F") ||
                              (core::FLAGEXISTS(letter, "N") && dbf.fieldDecimals[std::size_t(k)] > 0));
        }
    } else {
        const gis::GisLayerHeader& header = gis::gisLayerHeader(id);
        for (int k = 0; k < header.nAttr; ++k) {
            in.list.push_back(mifAttribute(header.attrName[std::size_t(k)], header.attrType[std::size_t(k)]));
            isFloat.push_back(core::FLAGEXISTS(header.attrType[std::size_t(k)], "Float"));
        }
    }
    if (in.list.empty()) {
        sayAfterEmptyLine("ERROR - Unable to detect any existing attributes.");
        say("");
        core::EXITS();
    }
    if (!core::ASAME(in.list[0].type, "Float")) {
        // The observed level is read from the first attribute: name it, as the layer holds it.
        sayAfterEmptyLine("ERROR - 1st GIS attribute is not a float type.");
        say("   In " + gis::gisAttributeOfLayer(id, 1) + " of " +
            gis::gisLayerNamed(gis::gisLayer(id).gisLayerName));
        say("");
        say("   Attribute 1 type: " + core::TRIMF(in.list[0].type));
        say("");
        core::EXITS();
    }
    if (in.list.size() < 2) {
        sayAfterEmptyLine("ERROR - Expecting at least 2 GIS attirbutes for input calibration point layer.");
        core::EXITS();
    }
    // Only a float column, or one named for the modelled value, gives the modelled value (an
    // identifier or a year in the third column does not).
    in.thirdIsModelled = in.list.size() >= 3 && (isFloat[2] || core::ASAME(in.list[2].name, "Modelled"));
    return in;
}

// The third attribute gave the modelled value of `points` points, which are therefore not
// sampled: said once for the layer, named as the layer names it.
void warnModelledFromLayer(int input, std::int64_t points) {
    std::string attribute = gis::gisAttributeOfLayer(input, 3);
    attribute[0] = 'A';  // "attribute 3 ..." opens the sentence
    sayAfterEmptyLine("WARNING - " + attribute + " of GIS layer " + gis::gisLayer(input).gisLayerName +
                      " gives the modelled value of " + core::AINTEGER8(points) +
                      (points == 1 ? " point: the grid is not sampled at it."
                                   : " points: the grid is not sampled at them."));
}

// What is written for one point.
struct PointResult {
    std::string label;
    float observed = 0.0f;
    bool hasObserved = true;
    float modelled = kNoValue;
    float difference = kNoValue;
    double distance = kNoValue;
    gridops::FoundCell minimum, maximum;
};

void writeConnection(int layer, double x, double y, double xp, double yp, double distance,
                     std::string_view word) {
    gis::GisVertexBuffer& vb = gis::gisVertexBuffer();
    vb.clear();
    vb.add(x, y);
    vb.add(xp, yp);
    gis::GisObject object;
    gis::gisObjectInitialise(object);
    object.line = true;
    gis::gisObjectStyle(layer) = "Pen (1,59,0)";
    gis::gisDataLine() = field(static_cast<float>(distance)) + "," + core::quoted(word);
    gis::gisWriteObject(layer, object);
    gis::gisWriteRecord(layer, object);
}

}  // namespace

void runCalibrationPoints(const OperationOptions& o, const InputFiles& inputs) {
    GridFrame frame(o, inputs);
    const float searchDistance = o.searchDistance;
    const bool withExtremes = o.cpmmGiven;
    sayAfterEmptyLine("Processing calibration points.");
    frameSingleInput(inputs, "-cp");
    sayAfterEmptyLine("Using search distance of " + core::arealInFull(searchDistance));
    say("   Use -cpsd<distance> input argument to modify.");
    // A circle of no width holds no cell (and one of a negative radius would be searched as its
    // opposite): every point would get no value, or one the distance given does not say.
    refuseLengthNotPositive(searchDistance, "search distance (-cpsd)");
    if (withExtremes) {
        sayAfterEmptyLine("Extracting max/min with search disatnce of " +
                          core::arealInFull(o.minMaxSearchDistance));
        // A square of no width holds no cell: every point would get no lowest or highest value.
        refuseLengthNotPositive(o.minMaxSearchDistance, "min/max search distance (-cpmm)");
    }
    std::vector<Threshold> thresholds;
    if (o.configGiven) thresholds = readThresholds(o.thresholdsFile);

    const std::string& layer = o.calibrationLayer;
    gis::gis_get_projection(layer);
    int input = gis::gisOpenLayer(layer, "", "I ", false);
    gis::gisReadHeader(input);
    const InputAttributes attributes = inputAttributes(input, layer);

    gis::GisAttributeDefinition& def =
        gis::defineAttributes({{attributes.list[0].name, "Float", 0},
                               {attributes.list[1].name, attributes.list[1].type, attributes.list[1].width},
                               {"Modelled", "Float", 0},
                               {"Difference", "Float", 0},
                               {"Distance", "Float", 0}});
    if (withExtremes) {
        def.add("CP_min", "Float", 0);
        def.add("CP_max", "Float", 0);
    }

    std::string ext = core::FILEEXT(layer);
    if (ext.size() > 10) ext.resize(10);
    std::string resultName, linesName, tableName;
    if (o.outGiven) {
        sayAfterEmptyLine("Using specified output file: " + core::TRIMF(o.outName));
        resultName = o.outName;
        linesName = core::FILENAMEPATH(o.outName) + "_Cn" + ext;
        tableName = core::FILENAMEPATH(o.outName) + ".csv";
    } else {
        resultName = core::FILENAMEPATH(layer) + "_Res" + ext;
        linesName = core::FILENAMEPATH(layer) + "_Cn" + ext;
        tableName = core::FILENAMEPATH(layer) + ".csv";
    }

    sayAfterEmptyLine("Writing summary data to: " + tableName);
    int table = frame.openTextOutput(tableName);
    platform::FileUnit& tableFile = core::unitFile(table);
    tableFile.writeLine(withExtremes ? "\"Label\",\"Observed\",\"Modelled\",\"Difference\",\"Distance\","
                                       "\"Minimum\",\"Maximum\""
                                     : "\"Label\",\"Observed\",\"Modelled\",\"Difference\",\"Distance\"");
    // The result layer carries the points' labels: it declares the input layer's character set.
    const core::LayerCharset charset = gis::gisLayerCharset(input);
    int result = gis::gisOpenLayer(resultName, "P", "O ", false, charset);
    gis::gisWriteHeader(result);
    gis::defineAttributes({{"distance", "Float", 0}, {"cp_type", "char", 20}});
    int lines = gis::gisOpenLayer(linesName, "L", "O ", false);
    gis::gisWriteHeader(lines);

    sayAfterEmptyLine("Loading grid data...");
    const grids::GridHeader& h = frame.readFirstHeader();
    grids::Grid grid;
    frame.allocate(grid, "storing input grid...");
    sayAfterEmptyLine("Reading data...");
    frame.readFirstValues(grid);
    say("   Done.");
    // The grid's lines: its corner and cell size as the header gives them.
    const geometry::GridLines cellLines = grids::gridLines(h);

    sayAfterEmptyLine("Searching for Points...");
    say("");
    gis::LayerObjects objects(input,
                              {.what = "point",
                               .consequence = "the outputs hold no calibration point",
                               // A multipoint is not a point.
                               .wanted = [](const gis::GisObject& candidate, int) { return candidate.point; },
                               .warning = gis::gisNotTakenWarning("a point")});
    std::vector<double> x, y;
    gridops::RingExtremesScratch ringScratch;
    int64_t skippedPoints = 0;  // points placed nowhere: a coordinate is no finite number
    int64_t supplied = 0;       // points whose modelled value the layer gives (no sampling)
    // A point on dry ground takes no value where it lies; a layer none of whose points finds a cell
    // within its search distance lies elsewhere than the grid, or is searched too widely for it.
    gis::ObjectsOffGrid offGrid(layer, "point", false);
    offGrid.searchedWithin(searchDistance,
                           " (-cpsd<distance>): a point takes the nearest valid cell within half of it, none "
                           "when the square of that half around it reaches past the grid (on the west and "
                           "south, past its first column and row)");
    const gis::SampledGrid sampled = gis::sampledGrid(inputs.front(), h);
    while (objects.next()) {
        gis::GisObject& object = objects.object();
        const std::string& record = objects.record();
        const int objectNumber = objects.objectNumber();
        int nv = 0;
        double xp = 0.0, yp = 0.0;
        float angle = 0.0f;
        gis::gisReadObject(input, object, x, y, 2, nv, xp, yp, angle, angle, true);
        object.point = false;
        if (!std::isfinite(xp) || !std::isfinite(yp)) {
            ++skippedPoints;
            continue;
        }

        // Every point starts afresh: an empty value keeps nothing of the point before.
        PointResult p;
        p.observed = std::numeric_limits<float>::quiet_NaN();
        const core::ListRead read =
            attributes.thirdIsModelled
                ? core::readList(record, p.observed, core::TextTarget{p.label}, p.modelled)
                : core::readList(record, p.observed, core::TextTarget{p.label});
        // An infinite observed value, or a modelled value that is no finite number, would reach
        // the difference and every output; an empty or NaN observed value is no value (below).
        const int failed = !read                                                        ? read.item
                           : std::isinf(p.observed)                                     ? 1
                           : (attributes.thirdIsModelled && !std::isfinite(p.modelled)) ? 3
                                                                                        : 0;
        if (failed > 0) attributeLineError(input, layer, objectNumber, record, failed);
        // The label keeps the layer's text, cut to its field between two letters of the layer's set.
        p.label = core::TRIMF(core::prefixInCharset(p.label, charset, kLabelLength));
        if (std::isnan(p.observed)) {
            p.hasObserved = false;
            p.observed = kNoValue;
            sayAfterEmptyLine("WARNING - Calibration point " +
                              core::quoted(core::textInUtf8(p.label, charset)) + " (object " +
                              core::AINTEGER(objectNumber) +
                              ") has no observed value: its difference is left at 99999.");
        }
        // A modelled value above 99998 up to 99999 (the "no value" the outputs write) is none: the
        // grid is searched. One of any other size is a value.
        if (p.modelled > 99998.0f && p.modelled <= kNoValue) {
            const gridops::FoundCell c = gridops::nearestRingCell(
                cellLines, h.nrows, h.ncols, grid, h.NODATA_value, xp, yp, searchDistance * 0.5f);
            p.modelled = c.value;
            p.distance = c.distance;
            offGrid.sampled(objectNumber, 1, c.found ? 0 : 1, xp, xp, yp, yp);
            if (c.found) {
                if (p.hasObserved) p.difference = p.modelled - p.observed;
                writeConnection(lines, c.x, c.y, xp, yp, c.distance, "Closest");
            }
        } else {
            if (p.hasObserved) p.difference = p.modelled - p.observed;
            p.distance = -1.0;
            ++supplied;
        }
        if (withExtremes) {
            gridops::ringExtremes(cellLines, h.nrows, h.ncols, grid, h.NODATA_value, xp, yp,
                                  o.minMaxSearchDistance * 0.5f, p.minimum, p.maximum, ringScratch);
            if (p.minimum.found) {
                writeConnection(lines, p.minimum.x, p.minimum.y, xp, yp, p.minimum.distance, "Min");
                writeConnection(lines, p.maximum.x, p.maximum.y, xp, yp, p.maximum.distance, "Max");
            }
        }
        if (o.configGiven) {
            std::string style;
            for (const Threshold& t : thresholds) {
                if (t.value >= p.difference) {
                    style = "Symbol (" + core::AINTEGER(t.symbol[0]) + "," + core::AINTEGER(t.symbol[1]) +
                            "," + core::AINTEGER(t.symbol[2]) + ")";
                    break;
                }
            }
            if (style.empty())
                sayAfterEmptyLine("Warning above difference is above highest value in config file.");
            gis::gisObjectStyle(result) = style;
        }

        std::string numbers =
            field(p.modelled) + "," + field(p.difference) + "," + field(static_cast<float>(p.distance));
        if (withExtremes) {
            numbers += ',';
            numbers += field(p.minimum.value);
            numbers += ',';
            numbers += field(p.maximum.value);
        }
        gis::GisVertexBuffer& vb = gis::gisVertexBuffer();
        vb.clear();
        vb.add(xp, yp);
        gis::GisObject point;
        gis::gisObjectInitialise(point);
        point.point = true;
        gis::gisDataLine() = field(p.observed) + "," + core::quoted(p.label) + "," + numbers;
        gis::gisWriteObject(result, point);
        gis::gisWriteRecord(result, point);
        // The layers carry the label in the layer's set; the table holds it in UTF-8.
        tableFile.writeLine(core::csvQuotedText(p.label, charset) + "," + field(p.observed) + "," + numbers);
    }
    if (supplied > 0) warnModelledFromLayer(input, supplied);
    offGrid.say({sampled});
    if (skippedPoints > 0)
        sayAfterEmptyLine("WARNING - " + core::AINTEGER8(skippedPoints) +
                          (skippedPoints == 1 ? " calibration point has" : " calibration points have") +
                          " a coordinate that is not a finite number and " +
                          (skippedPoints == 1 ? "is" : "are") + " skipped.");
    gis::gisCloseLayer(input);
    gis::gisCloseLayer(result);
    gis::gisCloseLayer(lines);
    core::CLOSER(table);
}

}  // namespace gm::driver
