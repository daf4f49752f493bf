#pragma once
// Control-file lines: read a line, strip comments ("#" and "!") and tabs, split it into a
// command and a value at a separator ("==" in every control file of the program).
#include <string>
#include <string_view>

namespace gm::core {

// A control-file line holds at most this many characters; a longer record is cut.
inline constexpr std::size_t kControlLineCapacity = 100000;

// Reads the next line of the text file on `unit` into `line`, deletes its tabs and applies
// COMMENTLINE; true when the line is not a comment line. The end of the file ("ERROR 0202")
// and a read error ("ERROR 0201") end the run, so callers test for the end of file first.
bool READLINE(int unit, std::string& line);
// The same, also handing back the line as the file holds it (its tabs and comment kept, without
// its line end), for a message that shows a line as it was written; `cut`, when given, tells
// whether the line was longer than kControlLineCapacity characters.
bool READLINE(int unit, std::string& line, std::string& asRead, bool* cut = nullptr);

// Left-adjusts the line and cuts it before its first "#" or "!"; true when it is a comment
// line (empty, or beginning with "#" or "!").
bool COMMENTLINE(std::string& line);

// Splits `line` at the first `separator` into `command` (before it) and `value` (after it,
// leading blanks kept). Without the separator: with column > 0 the split is after that
// column, with column 0 the whole line is the command and the value is blank. True when the
// command is not blank (or the line had no separator and column is 0) and the keyword is "*"
// or occurs in the command (FLAGEXISTS, case-insensitive).
bool CHECKLINE(std::string_view line, std::string_view keyword, std::string_view separator, int column,
               std::string& value, std::string& command);

}  // namespace gm::core
