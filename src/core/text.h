#pragma once
// Text tests, keyword tests and character-level editing of texts.
//
// Texts are std::string without blank padding. Every input text is taken as a
// std::string_view whose trailing blanks (' ') never count; a tab is not a blank. Text results
// never end in a blank, so a result compares equal to the same text written by hand.
// Case conversion is by character code: only 'A'-'Z' and 'a'-'z' change.

#include <string>
#include <string_view>

namespace gm::core {

// ---- small helpers shared by the text, number and path units ----

// The text without its trailing blanks.
constexpr std::string_view withoutTrailingBlanks(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    return text.substr(0, n);
}

constexpr char upperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
constexpr char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
constexpr bool isDigitChar(char c) { return c >= '0' && c <= '9'; }
constexpr bool isLetterChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Position (0-based) of the first case-insensitive occurrence of `what` in `text` at or after
// `from`, or std::string_view::npos. Both are taken as given (no blank trimming); an empty
// `what` is found at `from`.
std::size_t findNoCase(std::string_view text, std::string_view what, std::size_t from = 0);

// ---- text tests and keywords ----

// True when `flag` (without its trailing blanks; leading blanks kept) occurs anywhere in `line`,
// compared in upper case. A blank flag is found in every line.
bool FLAGEXISTS(std::string_view line, std::string_view flag);

// As FLAGEXISTS; when found, `rest` is the line's own text after the flag's first occurrence,
// otherwise `rest` is empty.
bool FLAGEXISTSRET(std::string_view line, std::string_view flag, std::string& rest);

// FLAGEXISTS of "Read MI <keyword>" or "Read GIS <keyword>" (keyword trimmed).
bool READGIS(std::string_view line, std::string_view keyword);
// FLAGEXISTS of "Write MI <keyword>" or "Write GIS <keyword>".
bool WRITEGIS(std::string_view line, std::string_view keyword);
// FLAGEXISTS of "Read MID <keyword>" or "Read RowCol <keyword>".
bool READROWCOL(std::string_view line, std::string_view keyword);

// Equality ignoring case, double and single quotes, tabs and leading/trailing blanks
// (at most 1000 characters of each text, counted after the quotes are deleted).
bool ASAME(std::string_view a, std::string_view b);
// The same comparison, case-sensitive.
bool ASAMECS(std::string_view a, std::string_view b);

// Deletes the tabs from `text` itself; true when nothing but blanks is left.
bool BLANK(std::string& text);
// The same test on a text that is not to be changed.
bool BLANK(std::string_view text);

// Left-adjusts `line` in place; true when it is then empty or begins with a digit, '-' or '.'.
bool NUMBERLINE(std::string& line);
bool NUMBERLINE(std::string_view line);

// Left-adjusts `text` in place; true when it is not empty and holds only digits.
bool POSITIVEINTEGERNUMBER(std::string& text);
bool POSITIVEINTEGERNUMBER(std::string_view text);

// The text cut after 256 characters.
std::string SS256(std::string_view text);

// ---- text editing ----

std::string REMOVETABS(std::string_view text);    // every tab deleted
std::string REMOVESPACES(std::string_view text);  // every blank deleted
std::string REMOVEQUOTES(std::string_view text);  // every '"' and '\'' deleted

// Letters and digits kept; every other character replaced by `replacement`, or deleted when
// `replacement` is '\0'. "X" when the result is blank.
std::string ALPHANUMERICONLY(std::string_view text, char replacement);

// Letters, digits and '_' kept, every other character deleted; "X" when nothing is left.
std::string CLEANATTRIBUTENAME(std::string_view text);

// Every '"' doubled (for a CSV field); no quotes added around the text.
std::string DOUBLEQUOTE(std::string_view text);

// A text field of a CSV line or GIS record: in double quotes, inner quotes doubled, trailing
// blanks left out.
std::string quoted(std::string_view text);
// A field of a comma-separated line that is written unquoted where it can be (a name from data):
// as `quoted` gives it when it holds a comma, a double quote or a line end, which a CSV reader
// would otherwise split or end it at; else the text itself, trailing blanks left out.
std::string csvField(std::string_view text);

std::string UPPERCASE(std::string_view text);
std::string LOWERCASE(std::string_view text);

// The text without leading blanks (a tab is not a blank) and without trailing blanks.
std::string TRIMF(std::string_view text);

// The first case-insensitive occurrence of `searched` (without trailing blanks) replaced by
// `replacement` (without trailing blanks, inserted as written). A blank `searched` is found at
// the start, so the replacement is put in front of the text.
std::string REPLACE(std::string_view text, std::string_view searched, std::string_view replacement);

// Every occurrence replaced: after each replacement the first occurrence in the result is
// replaced again, until none is left ("a---b" with "--" and "-" gives "a-b"). A replacement that
// contains the searched text (in any case) is not searched again: the search goes on after it.
// A blank `searched` puts the replacement in front of the text once. Always ends.
std::string REPLACEALL(std::string_view text, std::string_view searched, std::string_view replacement);

// ---- names taken from data ----

// Whether c is a control character (codes 0 to 31, and 127).
constexpr bool isControlChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}

// A name taken from data (a label, a layer attribute, a control-file value) made fit to show or
// to name a file: every control character becomes `with` ('?' on the console, '_' in a file
// name), so that no data value acts on the terminal or gives a file no one can type. With
// `inFolder`, folder separators ("/" and "\") and drive colons become `with` too, so that the
// name stays in the folder it is written to. U+FEFF (an invisible byte-order mark) is dropped.
// Trailing blanks do not count.
std::string dataName(std::string_view text, char with, bool inFolder = false);
// A text in UTF-8 without U+FEFF (the byte-order mark, which a text joined from files saved with
// it may hold): a name made from data, which shows nothing of it, never carries it.
std::string withoutByteOrderMarks(std::string_view text);

}  // namespace gm::core
