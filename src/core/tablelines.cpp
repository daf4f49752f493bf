/*
 * Decides where a table read line by line ends, and builds the warnings and fatal messages on its
 * rows, all written through the say functions. onlySeparatorLinesLeft reads ahead and puts the
 * file back when it finds a line of data, so tableEndsAt can test a line without losing the lines
 * after it. semicolonOutsideQuotes and numbersLeft look at a row as the free-form reading sees it.
 * HeaderLine and TableRowNotes hold flags so that each of their warnings is said at most once for
 * a table.
 */
#include "core/tablelines.h"

#include <string>

#include "core/charsets.h"
#include "core/exits.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"

namespace gm::core {

// An empty line gives npos and so counts as separators only; '\r' is not in the set, so a line
// that still holds a carriage return is not one.
bool separatorsOnly(std::string_view line) {
    return line.find_first_not_of(" \t,") == std::string_view::npos;
}

bool onlySeparatorLinesLeft(platform::FileUnit& file) {
    // The position is kept so that, when a line of data follows, seek puts the reader back and
    // that line is then read as a row of the table.
    const std::int64_t at = file.position();
    for (;;) {
        std::string_view line;
        const platform::IoStatus st = file.readLineView(line);
        if (st == platform::IoStatus::End) return true;
        // A read that fails stops the look-ahead just as a line of data does: the position is
        // restored and false is returned.
        if (st != platform::IoStatus::Ok || !separatorsOnly(line)) break;
    }
    file.seek(at);
    return false;
}

std::string linePlace(std::string_view file, std::int64_t lineNumber) {
    return "(line " + AINTEGER8(lineNumber) + " of " + std::string(withoutTrailingBlanks(file)) + ")";
}

void failWithTableLine(std::string_view message, std::string_view line, std::string_view file,
                       std::int64_t lineNumber, std::string_view detail) {
    sayAfterEmptyLine(message);
    // The detail is said straight after the message, before the empty line that sets the faulty
    // row apart.
    if (!detail.empty()) say(detail);
    say("");
    say(withoutTrailingBlanks(TRIMF(line)));
    say(linePlace(file, lineNumber));
    say("");
    EXITS();
}

void failWithTableFile(std::string_view message, std::string_view file) {
    sayAfterEmptyLine(message);
    say("(file " + std::string(withoutTrailingBlanks(file)) + ")");
    EXITS();
}

bool semicolonOutsideQuotes(std::string_view line) {
    // A quote opens a quoted text only at the start of an item, so an apostrophe inside a word is
    // plain text. itemStart is true at the row's start and after each blank, tab, comma or line
    // end.
    bool itemStart = true;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n') {
            itemStart = true;
            continue;
        }
        if (itemStart && (c == '"' || c == '\'')) {
            // A quoted text runs to its closing quote; a doubled quote stands for one.
            std::size_t j = i + 1;
            // A quote closes the text only when the next character is not the same quote; a
            // doubled quote is stepped over by two. Example: in "a""b";x the scan stops at the
            // quote after b, and the ';' that follows is found. An unclosed quote runs to the
            // row's end, and false is returned.
            while (j < line.size() && !(line[j] == c && (j + 1 == line.size() || line[j + 1] != c)))
                j += line[j] == c ? 2 : 1;
            i = j;
            itemStart = false;
            continue;
        }
        itemStart = false;
        // An unquoted slash ends what the free-form reading takes from a row, so a ';' after it is
        // never reported.
        if (c == '/') return false;
        if (c == ';') return true;
    }
    return false;
}

// Reads on from where `s` stands, so the scanner is left past every item it counts. A Scan::bad
// item is stepped over by reading it as text; when even that fails, the count stops. Empty items
// (Scan::null) are passed over, and any other result ends the count.
int numbersLeft(FreeFormScanner& s) {
    int n = 0;
    for (;;) {
        double v = 0.0;
        const Scan r = s.scanDouble(v);
        if (r == Scan::value) {
            ++n;
        } else if (r == Scan::bad) {
            std::string text;
            if (s.scanText(text, 0) != Scan::value) return n;
        } else if (r != Scan::null) {
            return n;
        }
    }
}

namespace {
// The head shared by the row warnings: "WARNING - Line N of FILE".
std::string lineOf(std::string_view file, std::int64_t lineNumber) {
    return "WARNING - Line " + AINTEGER8(lineNumber) + " of " + std::string(withoutTrailingBlanks(file));
}
}  // namespace

std::string decimalCommaOrSemicolon(std::string_view line) {
    // The semicolon test comes first, so a row that holds both a ';' and a decimal comma is
    // reported for the ';'.
    if (semicolonOutsideQuotes(line)) return "\";\" outside quotes";
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const std::size_t first = line.find_first_not_of(" \t\r");
    const std::size_t last = line.find_last_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const std::string_view body = line.substr(first, last - first + 1);
    // A row with no blank or tab inside it has commas as its only separators, so none of its
    // commas is taken for a decimal comma.
    if (body.find_first_of(" \t") == std::string_view::npos) return {};
    // i runs from 1 to size - 2, so both neighbours of a comma exist.
    for (std::size_t i = 1; i + 1 < body.size(); ++i) {
        if (body[i] != ',' || !digit(body[i - 1]) || !digit(body[i + 1])) continue;
        // Widens to the whole item around the comma, bounded by blanks or tabs. Example: "335000
        // 6252000 24,780" gives "a decimal comma (24,780)". Only the first such comma is reported.
        std::size_t a = i, b = i;
        while (a > 0 && !blank(body[a - 1])) --a;
        while (b + 1 < body.size() && !blank(body[b + 1])) ++b;
        return "a decimal comma (" + std::string(body.substr(a, b - a + 1)) + ")";
    }
    return {};
}

void warnSemicolonRow(std::string_view file, std::int64_t lineNumber, std::string_view line) {
    sayAfterEmptyLine(lineOf(file, lineNumber) + " holds \";\" outside quotes" +
                      std::string(kMisreadSeparators) + ": " +
                      std::string(withoutTrailingBlanks(TRIMF(line))));
}

void warnRowHoldsMore(std::string_view file, std::int64_t lineNumber, std::string_view line,
                      std::string_view holds) {
    sayAfterEmptyLine(lineOf(file, lineNumber) + " holds " + std::string(holds) + ": " +
                      std::string(withoutTrailingBlanks(TRIMF(line))));
}

void warnHeaderReadsAsData(std::string_view file, std::string_view table, std::string_view line) {
    sayAfterEmptyLine(lineOf(file, 1) + " reads as a row of data but is passed over as the header of " +
                      std::string(table) + ": " + std::string(withoutTrailingBlanks(TRIMF(line))));
    // The advice goes on its own line, indented by three blanks, under the warning.
    say("   A table saved without its header row loses that row: add a header line to keep it.");
}

void HeaderLine::settle(bool breaksOrder) {
    if (!pending_) return;
    pending_ = false;
    if (!breaksOrder) warnHeaderReadsAsData(file_, table_, line_);
}

void warnNameCut(std::string_view file, std::int64_t lineNumber, std::string_view what, std::string_view at,
                 std::string_view kept, std::string_view leftOut, std::string_view line) {
    sayAfterEmptyLine(lineOf(file, lineNumber) + " holds a " + std::string(what) + " name cut at a " +
                      std::string(at) + ": \"" + std::string(kept) + "\" is read and \"" +
                      std::string(withoutTrailingBlanks(TRIMF(leftOut))) +
                      "\" is left out; put the whole name in double quotes to keep it: " +
                      std::string(withoutTrailingBlanks(TRIMF(line))));
}

namespace {
// With no table named, nothing is added, and the warning does not say that later lines are kept
// quiet.
std::string laterLines(std::string_view table) {
    return table.empty() ? std::string() : " (later lines of " + std::string(table) + " are not said)";
}
}  // namespace

void warnTextAfterName(std::string_view file, std::int64_t lineNumber, std::string_view what,
                       std::string_view name, std::string_view text, std::string_view line,
                       std::string_view table) {
    sayAfterEmptyLine(lineOf(file, lineNumber) + " holds text after the " + std::string(what) + " name " +
                      inQuotes(name) + ": " + inQuotes(withoutTrailingBlanks(TRIMF(text))) + " is not read" +
                      laterLines(table) + ": " + std::string(withoutTrailingBlanks(TRIMF(line))));
}

void warnColumnsAfterName(std::string_view file, std::int64_t lineNumber, std::string_view what,
                          std::string_view name, std::string_view line, std::string_view table, bool rgb) {
    sayAfterEmptyLine(lineOf(file, lineNumber) + " holds columns after the " + std::string(what) + " name " +
                      inQuotes(name) + ": the columns after the name are not read" + laterLines(table) +
                      ": " + std::string(withoutTrailingBlanks(TRIMF(line))));
    // Only with `rgb` is the use of the skipped columns explained, on an indented line of its own.
    if (rgb)
        say("   -RGB reads the three columns after the name as the red, green and blue of the " +
            std::string(what) + ".");
}

void warnNameLong(std::string_view file, std::int64_t lineNumber, std::string_view what, std::size_t limit,
                  std::string_view kept) {
    // `kept` is shown as it stands, not trimmed and not quoted.
    sayAfterEmptyLine("WARNING - The " + std::string(what) + " name of line " + AINTEGER8(lineNumber) +
                      " of " + std::string(withoutTrailingBlanks(file)) + " is longer than " +
                      AINTEGER8(std::int64_t(limit)) +
                      " characters, the length a name keeps; it is read as: " + std::string(kept));
}

bool cutTableLine(std::string& line, std::size_t capacity) {
    if (line.size() <= capacity) return false;
    // The whole line is copied before the cut, because the line is cut in place and the part cut
    // off is taken from the copy.
    const std::string whole = line;
    cutInCharset(line, {}, capacity);
    // The part from the new length onward is what was cut off. Example: if "1,2,3,,," is cut to
    // "1,2,3", the rest ",,," holds separators only, so false is returned and no warning follows.
    return !separatorsOnly(std::string_view(whole).substr(line.size()));
}

void warnLineCut(std::string_view file, std::int64_t lineNumber, std::size_t capacity) {
    // The number is built once and used twice in the message.
    const std::string n = AINTEGER8(static_cast<std::int64_t>(capacity));
    sayAfterEmptyLine(lineOf(file, lineNumber) + " is longer than the " + n +
                      " characters a line of the file holds: only its first " + n + " are read.");
}

void TableRowNotes::row(std::string_view line, std::int64_t lineNumber) {
    // Once the flag is set, later rows are not scanned again.
    if (semicolonSaid_ || !semicolonOutsideQuotes(line)) return;
    semicolonSaid_ = true;
    warnSemicolonRow(file_, lineNumber, line);
}

void TableRowNotes::afterNumbers(FreeFormScanner& s, std::string_view line, std::int64_t lineNumber,
                                 int read) {
    if (extraSaid_) return;
    // numbersLeft moves `s` on to the end of the row's items, so nothing more can be read from `s`
    // in this row after the call. It is skipped once the warning has been given.
    const int more = numbersLeft(s);
    if (more == 0) return;
    extraSaid_ = true;
    // Example: `read` 2 and `more` 1 give "3 numbers, of which the curve reads the first 2".
    warnRowHoldsMore(
        file_, lineNumber, line,
        AINTEGER(read + more) + " numbers, of which " + table_ + " reads the first " + AINTEGER(read));
}

void TableRowNotes::negative(std::string_view what, std::string_view line, std::int64_t lineNumber) {
    // Only the first negative value of the table is said; the flag keeps the rest quiet.
    if (negativeSaid_) return;
    negativeSaid_ = true;
    warnRowHoldsMore(file_, lineNumber, line,
                     "a negative " + std::string(what) + ", read as it stands (later ones in " + table_ +
                         " are not said)");
}

}  // namespace gm::core
