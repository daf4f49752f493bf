#include "core/tablelines.h"

#include <string>

#include "core/exits.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"

namespace gm::core {

bool separatorsOnly(std::string_view line) {
    return line.find_first_not_of(" \t,") == std::string_view::npos;
}

bool onlySeparatorLinesLeft(platform::FileUnit& file) {
    const std::int64_t at = file.position();
    for (;;) {
        std::string_view line;
        const platform::IoStatus st = file.readLineView(line);
        if (st == platform::IoStatus::End) return true;
        if (st != platform::IoStatus::Ok || !separatorsOnly(line)) break;
    }
    file.seek(at);
    return false;
}

void failWithTableLine(std::string_view message, std::string_view line, std::string_view file,
                       std::int64_t lineNumber) {
    sayAfterEmptyLine(message);
    say("");
    say(withoutTrailingBlanks(TRIMF(line)));
    say("(line " + AINTEGER8(lineNumber) + " of " + std::string(withoutTrailingBlanks(file)) + ")");
    say("");
    EXITS();
}

}  // namespace gm::core
