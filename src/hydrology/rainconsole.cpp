/*
 * Console helpers for the rainfall routines: each line goes through the shared console, and the
 * two failing forms print their lines before core::EXITS ends the run.
 */
#include "hydrology/rainconsole.h"

#include "core/exits.h"
#include "platform/console.h"
#include "core/text.h"
#include "hydrology/rainfall.h"

namespace gm::hydrology::detail {

void sayAfterEmptyLine(std::string_view text) { core::console().lineAfterEmptyLine(text); }

void say(std::string_view text) { core::console().line(text); }

void failWithLine(std::string_view message, std::string_view line) {
    sayAfterEmptyLine(message);
    say("");
    // The input line is shown with blanks trimmed at both ends.
    say(trimmed(line));
    say("");
    core::EXITS();
}

void fail(std::string_view message) {
    sayAfterEmptyLine(message);
    core::EXITS();
}

void cutLine(std::string& line) {
    // Only lines longer than kRainLineLength are cut; this counts bytes, so it may split a
    // multibyte character.
    if (line.size() > kRainLineLength) line.resize(kRainLineLength);
}

std::string trimmed(std::string_view text) {
    return std::string(core::withoutTrailingBlanks(core::TRIMF(text)));
}

}  // namespace gm::hydrology::detail
