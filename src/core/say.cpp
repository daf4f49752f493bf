/*
 * Writes lines to the platform console and ends the run after a fatal message. Every function goes
 * through platform::console(), and the two fail functions show their text with sayAfterEmptyLine
 * before calling EXITS, so the message is on screen before the run stops.
 */
#include "core/say.h"

#include "core/exits.h"
#include "core/text.h"
#include "platform/console.h"

namespace gm::core {

void say(std::string_view text) { platform::console().line(text); }

void sayAfterEmptyLine(std::string_view text) { platform::console().lineAfterEmptyLine(text); }

void sayBetweenBlanks(std::string_view text) {
    platform::Console& con = platform::console();
    con.newline();
    con.line(text);
    con.newline();
}

void failAfterEmptyLine(std::string_view message) {
    sayAfterEmptyLine(message);
    EXITS();
}

void failWithLine(std::string_view message, std::string_view line, std::string_view after) {
    sayAfterEmptyLine(message);
    say("");
    // The input line is trimmed at both ends, so its indentation does not shift it against the
    // message lines around it.
    say(withoutTrailingBlanks(TRIMF(line)));
    say("");
    if (!after.empty()) say(after);
    EXITS();
}

std::string inQuotes(std::string_view text) {
    std::string s;
    s.reserve(text.size() + 2);
    s += '"';
    s += text;
    s += '"';
    return s;
}

}  // namespace gm::core
