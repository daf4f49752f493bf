// Console lines of the rainfall routines (internal to src/hydrology).
#pragma once

#include <string>
#include <string_view>

namespace gm::hydrology::detail {

// Ends an open line, writes one empty line, then the text.
void sayAfterEmptyLine(std::string_view text);
// The text as a line.
void say(std::string_view text);
// An error line after an empty line, then the quoted input line between two empty lines, and
// the end of the run.
[[noreturn]] void failWithLine(std::string_view message, std::string_view line);
// An error line after an empty line and the end of the run.
[[noreturn]] void fail(std::string_view message);
// A line taken up to the rainfall line length.
void cutLine(std::string& line);
// The text without leading and trailing blanks.
std::string trimmed(std::string_view text);

}  // namespace gm::hydrology::detail
