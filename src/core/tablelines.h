// The end of a table read line by line after its header (classes and bins, thresholds, damage
// curves, hyetographs). A spreadsheet saves the empty rows below a table as lines of commas, and an
// editor leaves empty lines after the last one: lines that hold nothing but separators (blanks,
// tabs, commas) and run to the end of the file are the table's end. Such a line with a line of
// anything else after it is no end: it is a line of the table, read as the table reads it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/files.h"

namespace gm::core {

// Whether the line holds nothing but blanks, tabs and commas (an empty line included).
bool separatorsOnly(std::string_view line);

// Whether every line from the position of `file` to its end holds separators only (true at the
// end of the file). When so, the file is left at its end; when not, where it was.
bool onlySeparatorLinesLeft(platform::FileUnit& file);

// Whether `line`, just read from `file`, ends the table: it holds separators only, and so does
// every line after it.
inline bool tableEndsAt(std::string_view line, platform::FileUnit& file) {
    return separatorsOnly(line) && onlySeparatorLinesLeft(file);
}

// The line of a table that cannot be read: the message after an empty line, the line (trimmed)
// after an empty line, "(line N of FILE)", an empty line; then the fatal exit.
[[noreturn]] void failWithTableLine(std::string_view message, std::string_view line, std::string_view file,
                                    std::int64_t lineNumber);

}  // namespace gm::core
