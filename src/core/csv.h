#pragma once
// Values of comma-separated lines: by position, or by a keyword followed by "=".
#include <string>
#include <string_view>
#include <vector>

#include "core/charsets.h"

namespace gm::core {

// The number (from 1) of the first comma-separated field equal to `name` under ASAME, or
// `defaultColumn`. Quotes do not protect commas here.
int CSVCOLUMN(std::string_view line, std::string_view name, int defaultColumn);

// Whether field n (from 1, split at every comma) holds a number; `value` receives it, or 0.
bool CSVVALUE(std::string_view line, int n, float& value);

// Position (from 1) of the first comma outside quotes ('...' or "..."; a doubled quote inside
// quotes stands for itself), or 0.
int NEXTUNQUOTEDCOMMA(std::string_view text);

// The value of `keyword` ("keyword = value", searched in `lowerLine`, the line in lower case),
// up to the next unquoted comma; or, without the keyword, the field at `column` (from 1).
// Quotes are deleted and the result left-adjusted; blank when there is nothing. A keyword
// that occurs without a following "=" ends the run ("ERROR 0203").
std::string EXTRACTSTRING(std::string_view line, std::string_view lowerLine, std::string_view keyword,
                          int column);
// As EXTRACTSTRING, but a keyword's value runs to the end of the line, commas included.
std::string EXTRACTSTRINGREM(std::string_view line, std::string_view lowerLine, std::string_view keyword,
                             int column);

// The text of EXTRACTSTRING read as a number; `defaultValue` when it is blank. A text that is
// not a number of the type ends the run with a "Could not convert" line.
int EXTRACTINTEGER(std::string_view line, std::string_view lowerLine, std::string_view keyword, int column,
                   int defaultValue);
float EXTRACTREAL(std::string_view line, std::string_view lowerLine, std::string_view keyword, int column,
                  float defaultValue);

// The line of a field that could not be read as a number: " Could not convert "<text>" in
// column" with the column in 3 characters, " to an integer" or " to a real", " value for the ",
// the field's name and " field.".
std::string conversionMessage(std::string_view text, int column, bool integer, std::string_view field);

// One field of a comma-separated row as spreadsheets and data tools write it (csvFields).
struct CsvField {
    std::string text;     // left-adjusted, without trailing blanks; a quoted field without its quotes
    bool quoted = false;  // the field opens with a quote
    std::string after;    // a quoted field: what its closing quote is followed by, trimmed
};
// The fields of `line`, split at commas outside quoted text. Only a double quote or an apostrophe
// that opens a field (after its leading blanks) opens quoted text, which runs to the same quote
// (a doubled one inside stands for one; an unclosed one runs to the end of the line) and may hold
// commas; anywhere else a quote is a character of the field ("O'Brien", "12\" pipe").
std::vector<CsvField> csvFields(std::string_view line);

// ---- text fields of the tables the program writes ----
// Every CSV table the program writes is UTF-8: each text it takes from outside the program (a
// file name as the disk or the command line gives it, a label or ID of a layer, a name read from
// a control file or table) goes through one of these two. Valid UTF-8 stays as it is; any other
// text is read as textInUtf8 reads it in `charset`, the set its layer declares, and with nothing
// declared as Windows-1252 (as the names a Windows archive leaves on disk are).
// In double quotes, inner quotes doubled (quoted).
std::string csvQuotedText(std::string_view text, const LayerCharset& charset = {});
// Quoted only where a reader would split or end it (csvField).
std::string csvFieldText(std::string_view text, const LayerCharset& charset = {});

// Returns the first word of `text` (up to its first blank outside quotes, quotes deleted) and
// leaves the rest of the text, left-adjusted, in `text`.
std::string FIRSTUNQUOTEDWORD(std::string& text);

}  // namespace gm::core
