// Projection files (.prj) beside grids: the PROJCS line read, the projection text written.
#include <string>

#include "core/exits.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/units.h"
#include "grids/gridfiles.h"
#include "grids/gridformats.h"
#include "platform/console.h"
#include "platform/files.h"

namespace gm::grids::gridio {

using platform::console;

}  // namespace gm::grids::gridio

namespace gm::grids {

// Starts from the given line without its trailing blanks. While a "[" or "(" opened outside quotes
// stays unclosed, the next trimmed lines are added after a newline. "PROJCS["x",GEOGCS[" leaves
// depth 2, so lines are read until both brackets close.
std::string wholeProjectionText(std::string_view line, platform::FileUnit& file) {
    std::string text(core::withoutTrailingBlanks(line));
    // Depth of the open brackets ("[" or "(") outside quoted names.
    int depth = 0;
    bool quoted = false;
    auto follow = [&](std::string_view part) {
        for (const char c : part) {
            if (c == '"') quoted = !quoted;
            if (quoted) continue;
            if (c == '[' || c == '(') ++depth;
            // A closer at depth 0 is ignored, so stray closers cannot drive the depth negative.
            if ((c == ']' || c == ')') && depth > 0) --depth;
        }
    };
    follow(text);
    while (depth > 0) {
        std::string_view next;
        // End of file or a read error stops the joining, and the text is returned unbalanced as
        // read.
        if (file.readLineView(next) != platform::IoStatus::Ok) break;
        next = core::withoutTrailingBlanks(next);
        text += '\n';
        text += next;
        follow(next);
    }
    return text;
}

}  // namespace gm::grids

namespace gm::grids::gridio {

// Returns the first line that core::FLAGEXISTS matches with "PROJCS", joined with its continuation
// lines, or empty when no such line or no .prj exists. The .prj is found through companionName,
// and each line is cut to kLineCapacity characters.
std::string readProjection(std::string_view file) {
    const std::string prj = companionName(core::FILENAMEPATH(file) + ".prj");
    if (!platform::fileExists(prj)) return {};
    int unit = 0;
    core::OPENFREEUNIT(unit, "I ", prj);
    console().line("\nUsing " + prj + " for setting projection.");
    platform::FileUnit& f = core::unitFile(unit);
    std::string line;
    std::string projection;
    bool found = false;
    for (;;) {
        std::string_view view;
        const platform::IoStatus st = f.readLineView(view);
        if (st == platform::IoStatus::End) break;
        if (st == platform::IoStatus::Error) {
            console().line("ERROR - Reading projection file information.");
            // `line` still holds the previous line read, or nothing when the first read fails.
            console().line("Line = " + std::string(core::withoutTrailingBlanks(line)));
            core::EXITS();
        }
        line.assign(cutLine(view));
        if (core::FLAGEXISTS(line, "PROJCS")) {
            console().line("\nshp Projection: " + std::string(core::withoutTrailingBlanks(line)));
            // Continuation lines come from the same unit, right after the PROJCS line.
            projection = wholeProjectionText(line, f);
            found = true;
            break;
        }
    }
    core::CLOSER(unit);
    if (!found) console().line("\nWARNING - Unable to find PROJCS line in " + prj);
    return projection;
}

void writeProjection(const std::string& base, std::string_view projection) {
    // No file is written for blank text.
    if (core::BLANK(projection)) return;
    int unit = 0;
    core::OPENFREEUNIT(unit, "O ", base + ".prj");
    // Only trailing blanks of the whole text are removed, and the newlines inside are written as
    // they are.
    core::unitFile(unit).writeLine(core::withoutTrailingBlanks(projection));
    core::CLOSER(unit);
}

}  // namespace gm::grids::gridio
