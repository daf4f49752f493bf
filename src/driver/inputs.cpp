#include <string>
#include <string_view>

#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/paths.h"
#include "core/text.h"
#include "driver/console_lines.h"
#include "driver/options.h"
#include "driver/program_steps.h"
#include "platform/dirs.h"
#include "platform/files.h"

namespace gm::driver {

namespace {

[[noreturn]] void noValidFileFor(const std::string& name) {
    sayAfterEmptyLine("ERROR - No valid file found for input: " + name);
    core::EXITS();
}

}  // namespace

InputFiles expandInputNames(const std::vector<std::string>& typedNames,
                            std::string_view replacedByWaterLevel) {
    sayAfterEmptyLine("Checking for wildcards in filenames...");
    InputFiles inputs;
    for (std::size_t i = 0; i < typedNames.size(); ++i) {
        std::string typed(core::withoutTrailingBlanks(core::TRIMF(typedNames[i])));
        sayAfterEmptyLine("Input File" + core::formatInteger(static_cast<long long>(i + 1), 3) + ": " +
                          typed);
        std::string folder(core::withoutTrailingBlanks(core::TRIMF(core::FILEFOLDERPATH(typed))));
        int matches = 0;
        // A blank name names nothing (listing it would list the current folder).
        if (!core::BLANK(std::string_view(typed))) {
            for (const std::string& path : platform::listMatchingFiles(typed)) {
                std::string entry = folder + core::FILENAMEEXT(path);
                // A name the "*" matched that cannot be read as a file (a broken link) ends the run
                // as that name typed alone would.
                if (!platform::fileExists(path)) noValidFileFor(entry);
                if (static_cast<int>(inputs.size()) >= kMaxInputNames) tooManyInputFiles();
                ++matches;
                inputs.push_back(entry);
                say("   File" + core::formatInteger(static_cast<long long>(inputs.size()), 3) + ": " + entry);
            }
        }
        if (matches == 0 && core::BLANK(std::string_view(typed))) {
            // The entry "-wl" leaves after the names when it takes the place of the first one,
            // or an empty argument: never a file of no name.
            const std::string_view replaced = core::withoutTrailingBlanks(replacedByWaterLevel);
            sayAfterEmptyLine(
                replaced.empty()
                    ? "ERROR - Input name " + std::to_string(i + 1) + " is empty."
                    : "ERROR - The name " + std::string(replaced) +
                          " typed before \"-wl\" is no input: the grid of \"-wl\" takes its place.");
            core::EXITS();
        }
        if (matches == 0) noValidFileFor(typed);
    }
    if (inputs.empty()) {
        say(" ERROR - No valid files found.");
        core::EXITS();
    }
    return inputs;
}

}  // namespace gm::driver
