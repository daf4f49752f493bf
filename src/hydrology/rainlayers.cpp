#include "hydrology/rainlayers.h"

#include <cstdint>

#include "core/ctlines.h"
#include "core/say.h"
#include "core/text.h"
#include "core/units.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/layers.h"
#include "hydrology/rainfall.h"
#include "platform/files.h"

namespace gm::hydrology {

namespace {

using CommandTaker =
    std::function<bool(const std::string& line, const std::string& value, const std::string& command)>;

// The loop of both readers: with warnUntaken, a line that holds "==" and that onLine does not
// take (or that does not split) gets the unrecognised-command WARNING.
void readControlLines(const std::string& controlFile, const CommandTaker& onLine, bool warnUntaken,
                      const std::function<void()>& beforeClose) {
    int unit = 0;
    core::OPENFREEUNIT(unit, "I ", controlFile);
    std::string line, asRead, value, command;
    std::int64_t lineNumber = 0;
    while (!core::unitFile(unit).atEnd()) {
        ++lineNumber;
        if (!core::READLINE(unit, line, asRead)) continue;
        cutRainLine(line);
        const bool taken =
            core::CHECKLINE(line, "*", "==", 0, value, command) && onLine(line, value, command);
        if (!taken && warnUntaken) core::noteUnrecognisedCommand(controlFile, lineNumber, line, asRead);
    }
    if (beforeClose) beforeClose();
    core::CLOSER(unit);
}

}  // namespace

void forEachControlLine(const std::string& controlFile,
                        const std::function<void(const std::string& line, const std::string& value,
                                                 const std::string& command)>& onLine,
                        const std::function<void()>& beforeClose) {
    readControlLines(
        controlFile,
        [&](const std::string& line, const std::string& value, const std::string& command) {
            onLine(line, value, command);
            return true;
        },
        false, beforeClose);
}

void forEachCommandLine(const std::string& controlFile, const CommandTaker& onCommand) {
    readControlLines(controlFile, onCommand, true, {});
}

void forEachRegionLayer(
    const std::string& controlFile, std::string_view keyword,
    const std::function<void(int gisID, int objectNumber, const std::string& record)>& onRegion,
    const std::function<void()>& onEnd) {
    std::string record;
    auto onLine = [&](const std::string&, const std::string& value, const std::string& command) {
        if (!core::FLAGEXISTS(command, keyword)) return;
        int id = gis::gisOpenLayer(core::TRIMF(value), "", "I ", false);
        gis::gisReadHeader(id);
        gis::GisObject& object = gis::gisO_();
        int objectNumber = 0;
        while (!gis::gisLayer(id).gisEndOfData) {
            if (!gis::gisObjectType(id, object)) continue;
            ++objectNumber;
            gis::gisReadRecord(id, object, record);
            cutRainLine(record);
            if (!object.region) {
                core::sayAfterEmptyLine("WARNING - Object is not a polygon and is being skipped.");
                continue;
            }
            gis::gisRefuseMultiPartRegion(id, objectNumber, object, " for rainfall polygons");
            onRegion(id, objectNumber, record);
        }
        gis::gisCloseLayer(id);
    };
    forEachControlLine(controlFile, onLine, onEnd);
}

void readSinglePartRegion(int gisID, int objectNumber, std::vector<double>& x, std::vector<double>& y,
                          int& n) {
    double xRef = 0.0, yRef = 0.0;
    float angle = 0.0f, length = 0.0f;
    n = 0;
    gis::gisReadObject(gisID, gis::gisO_(), x, y, 1000000, n, xRef, yRef, angle, length, true);
    gis::gisCheckFiniteVertices(gisID, objectNumber, x, y, n);
}

}  // namespace gm::hydrology
