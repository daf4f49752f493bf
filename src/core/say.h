// Console lines shared by every layer above the platform: a line, a line after one empty line, a
// line between two empty lines, and the fatal ends that show a message first.
#pragma once

#include <string>
#include <string_view>

namespace gm::core {

// The text as a line (continuing an open line).
void say(std::string_view text);
// Ends an open line, writes one empty line, then the text as a line.
void sayAfterEmptyLine(std::string_view text);
// One empty line, the text, one empty line (the line shown with a read failure).
void sayBetweenBlanks(std::string_view text);
// The message after an empty line, then the fatal exit.
[[noreturn]] void failAfterEmptyLine(std::string_view message);
// The message after an empty line, the trimmed input line between two empty lines, then `after`
// as a line when it is not empty (where the line comes from), then the fatal exit.
[[noreturn]] void failWithLine(std::string_view message, std::string_view line, std::string_view after = {});
// The text enclosed in double quotes.
std::string inQuotes(std::string_view text);

}  // namespace gm::core
