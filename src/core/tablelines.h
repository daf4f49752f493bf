// The end of a table read line by line after its header (classes and bins, thresholds, damage
// curves, hyetographs). A spreadsheet saves the empty rows below a table as lines of commas, and an
// editor leaves empty lines after the last one: lines that hold nothing but separators (blanks,
// tabs, commas) and run to the end of the file are the table's end. Such a line with a line of
// anything else after it is no end: it is a line of the table, read as the table reads it.
//
// Rows as spreadsheets save them: a row with a ";" outside quotes (a ";"-separated sheet, whose
// decimal commas the free-form reading takes for separators) and a row that holds more numbers
// than its table reads (an index column in front of the table, or a tab-separated sheet with
// decimal commas) are read as the table reads them, each with one WARNING per table
// (TableRowNotes), as is a value below 0 where none is expected (a negative rainfall).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/freeform.h"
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

// "(line N of FILE)": where a line stands in a file, as every message on a line of a table or a
// control file names it (FILE without trailing blanks).
std::string linePlace(std::string_view file, std::int64_t lineNumber);

// The line of a table that cannot be read: the message after an empty line, the line (trimmed)
// after an empty line, "(line N of FILE)", an empty line; then the fatal exit.
[[noreturn]] void failWithTableLine(std::string_view message, std::string_view line, std::string_view file,
                                    std::int64_t lineNumber);

// A message on a whole table, where no single line is at fault: the message after an empty line,
// "(file FILE)", then the fatal exit.
[[noreturn]] void failWithTableFile(std::string_view message, std::string_view file);

// Whether the row, read free-form, holds a ";" outside quotes: in an unquoted item before any
// unquoted slash (after which nothing of the row is read).
bool semicolonOutsideQuotes(std::string_view line);

// The items left to `s` in its row that read as numbers, up to the row's end or an unquoted
// slash; empty items and items of text are passed over.
int numbersLeft(FreeFormScanner& s);

// "WARNING - Line N of FILE holds ";" outside quotes; ...: LINE", after an empty line.
void warnSemicolonRow(std::string_view file, std::int64_t lineNumber, std::string_view line);
// "WARNING - Line N of FILE holds HOLDS: LINE", after an empty line; `holds` says what the row
// holds and what of it the table reads, as "3 numbers, of which the curve reads the first 2".
void warnRowHoldsMore(std::string_view file, std::int64_t lineNumber, std::string_view line,
                      std::string_view holds);

// Line 1 of a table that skips its header, when it reads as a row of data (a number in every place
// the reader takes one: the reader's own test): it is still passed over, and said, after an empty
// line: "WARNING - Line 1 of FILE reads as a row of data but is passed over as the header of TABLE:
// LINE", then "   A table saved without its header row loses that row: add a header line to keep
// it." (`table`: the table as the warning names it, "the curve").
void warnHeaderReadsAsData(std::string_view file, std::string_view table, std::string_view line);

// A name read from a line of a table or control file whose line goes on with text the reader
// leaves out (a name with a blank in it, unquoted), after an empty line: "WARNING - Line N of FILE
// holds a WHAT name cut at a blank: "KEPT" is read and "LEFT" is left out; put the whole name in
// double quotes to keep it: LINE" (`what`: "class", "bin").
void warnNameCut(std::string_view file, std::int64_t lineNumber, std::string_view what, std::string_view kept,
                 std::string_view leftOut, std::string_view line);

// The two warnings on the rows of one table, each given once, at the first row it concerns.
class TableRowNotes {
public:
    // `file`: the table's name as the run names it; `table`: the table in the warning ("the curve").
    TableRowNotes(std::string_view file, std::string_view table) : file_(file), table_(table) {}
    // A row as read from the file, before it is decoded.
    void row(std::string_view line, std::int64_t lineNumber);
    // A row from which the table read `read` numbers with `s`, whose position is just after them.
    void afterNumbers(FreeFormScanner& s, std::string_view line, std::int64_t lineNumber, int read);
    // A row whose `what` ("rainfall") is below 0, which the table reads as it stands: "WARNING -
    // Line N of FILE holds a negative WHAT, read as it stands (later ones in TABLE are not said):
    // LINE", at the first such row.
    void negative(std::string_view what, std::string_view line, std::int64_t lineNumber);

private:
    std::string file_;
    std::string table_;
    bool semicolonSaid_ = false;
    bool extraSaid_ = false;
    bool negativeSaid_ = false;
};

}  // namespace gm::core
