// Console lines of the cross-section generator.
#pragma once

#include <string_view>

namespace gm::network {

// The text as a line after one empty line (an open line is ended first).
void sayAfterBlank(std::string_view text);
// The text as a line of its own.
void sayLine(std::string_view text);
// The text as a line between two empty lines (the line shown with a read failure).
void sayBetweenBlanks(std::string_view text);

}  // namespace gm::network
