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

// The line of a table that cannot be read: the message after an empty line, `detail` (when given:
// why, on lines of its own), the line (trimmed) after an empty line, "(line N of FILE)", an empty
// line; then the fatal exit.
[[noreturn]] void failWithTableLine(std::string_view message, std::string_view line, std::string_view file,
                                    std::int64_t lineNumber, std::string_view detail = {});

// A message on a whole table, where no single line is at fault: the message after an empty line,
// "(file FILE)", then the fatal exit.
[[noreturn]] void failWithTableFile(std::string_view message, std::string_view file);

// Whether the row, read free-form, holds a ";" outside quotes: in an unquoted item before any
// unquoted slash (after which nothing of the row is read).
bool semicolonOutsideQuotes(std::string_view line);

// The items left to `s` in its row that read as numbers, up to the row's end or an unquoted
// slash; empty items and items of text are passed over.
int numbersLeft(FreeFormScanner& s);

// What a row of numbers holds that the free-form reading takes for separators, as the messages
// on rows say it: "";" outside quotes" for a ";" outside quotes; for a decimal comma (a comma
// between two digits in a row whose items are also separated by blanks or tabs, as "335000
// 6252000 24,780"), "a decimal comma (ITEM)"; empty when neither.
std::string decimalCommaOrSemicolon(std::string_view line);
// Why such a row is misread, after what it holds: "; items are separated by commas and blanks, so
// decimal commas are read as separators".
inline constexpr std::string_view kMisreadSeparators =
    "; items are separated by commas and blanks, so decimal commas are read as separators";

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

// Line 1 of a table, warned of as warnHeaderReadsAsData says once the table's first row (line 2)
// is known, before anything else is said of that row: a line 1 that breaks the order the table
// keeps against line 2 (a header of numbers, as pandas writes "0,1" or gauge IDs "101,102", above
// the first depth or time) cannot be a row of the table and is not said.
class HeaderLine {
public:
    // `readsAsData`: line 1 reads as a row of the table (the reader's own test).
    HeaderLine(std::string_view file, std::string_view table, std::string_view line, bool readsAsData)
        : file_(file), table_(table), line_(line), pending_(readsAsData) {}
    // At line 2, or at the table's end without it (`breaksOrder` false): says line 1 unless
    // `breaksOrder` (line 2 reads as a row that line 1 cannot come before). Once.
    void settle(bool breaksOrder);

private:
    std::string file_, table_, line_;
    bool pending_;
};

// A name read from a line of a table or control file that goes on after a blank, a comma or a
// slash with text the reader leaves out (`at`: "blank", "comma", "slash"), after an empty line:
// "WARNING - Line N of FILE holds a WHAT name cut at a AT: "KEPT" is read and "LEFT" is left out;
// put the whole name in double quotes to keep it: LINE" (`what`: "class", "bin").
void warnNameCut(std::string_view file, std::int64_t lineNumber, std::string_view what, std::string_view at,
                 std::string_view kept, std::string_view leftOut, std::string_view line);
// A quoted name followed by text that is not read, after an empty line: "WARNING - Line N of FILE
// holds text after the WHAT name "NAME": "TEXT" is not read: LINE"; with a `table` ("the classes
// file"), "(later lines of TABLE are not said)" before the colon.
void warnTextAfterName(std::string_view file, std::int64_t lineNumber, std::string_view what,
                       std::string_view name, std::string_view text, std::string_view line,
                       std::string_view table = {});
// Columns after a name that the table does not read, after an empty line: "WARNING - Line N of
// FILE holds columns after the WHAT name "NAME": the columns after the name are not read (later
// lines of TABLE are not said): LINE"; with `rgb`, then "   -RGB reads the three columns after the
// name as the red, green and blue of the WHAT.".
void warnColumnsAfterName(std::string_view file, std::int64_t lineNumber, std::string_view what,
                          std::string_view name, std::string_view line, std::string_view table, bool rgb);
// A name longer than the `limit` characters a name keeps, after an empty line: "WARNING - The WHAT
// name of line N of FILE is longer than LIMIT characters, the length a name keeps; it is read as:
// KEPT".
void warnNameLong(std::string_view file, std::int64_t lineNumber, std::string_view what, std::size_t limit,
                  std::string_view kept);

// Cuts a line of a table to `capacity` characters (core::cutInCharset, no declared set): true
// when the part cut off holds more than blanks, tabs and commas, which warnLineCut then says.
bool cutTableLine(std::string& line, std::size_t capacity);
// "WARNING - Line N of FILE is longer than the L characters a line of the file holds: only its
// first L are read.", after an empty line.
void warnLineCut(std::string_view file, std::int64_t lineNumber, std::size_t capacity);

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
