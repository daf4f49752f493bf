// Projection files (.prj) beside grids: the PROJCS line read, the projection text written.
#include <string>

#include "core/exits.h"
#include "core/paths.h"
#include "platform/console.h"
#include "platform/files.h"
#include "core/text.h"
#include "core/units.h"
#include "grids/gridformats.h"

namespace gm::grids::gridio {

using core::console;

std::string readProjection(std::string_view file) {
    const std::string prj = companionName(core::FILENAMEPATH(file) + ".prj");
    if (!core::fileExists(prj)) return {};
    int unit = 0;
    core::OPENFREEUNIT(unit, "I ", prj);
    console().line("\nUsing " + prj + " for setting projection.");
    core::FileUnit& f = core::unitFile(unit);
    std::string line;
    std::string projection;
    bool found = false;
    for (;;) {
        std::string_view view;
        const core::IoStatus st = f.readLineView(view);
        if (st == core::IoStatus::End) break;
        if (st == core::IoStatus::Error) {
            console().line("ERROR - Reading projection file information.");
            console().line("Line = " + std::string(core::withoutTrailingBlanks(line)));
            core::EXITS();
        }
        line.assign(cutLine(view));
        if (core::FLAGEXISTS(line, "PROJCS")) {
            projection.assign(core::withoutTrailingBlanks(line));
            found = true;
            console().line("\nshp Projection: " + projection);
            break;
        }
    }
    core::CLOSER(unit);
    if (!found) console().line("\nWARNING - Unable to find PROJCS line in " + prj);
    return projection;
}

void writeProjection(const std::string& base, std::string_view projection) {
    if (core::BLANK(projection)) return;
    int unit = 0;
    core::OPENFREEUNIT(unit, "O ", base + ".prj");
    core::unitFile(unit).writeLine(core::withoutTrailingBlanks(projection));
    core::CLOSER(unit);
}

}  // namespace gm::grids::gridio
