// Values of comma-separated lines by position or by keyword.
#include "core/csv.h"

#include <algorithm>
#include <type_traits>

#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/freeform.h"
#include "core/messages.h"
#include "core/text.h"
#include "platform/console.h"

namespace gm::core {

namespace {

constexpr bool isQuote(char c) { return c == '"' || c == '\''; }

// Walks `text` up to its last non-blank character keeping track of quoted stretches and
// returns the 0-based position of the first character outside quotes that equals `stop`, or
// npos. Inside quotes a doubled quote character stands for itself.
std::size_t findUnquoted(std::string_view text, char stop) {
    text = withoutTrailingBlanks(text);
    bool inQuotes = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inQuotes && isQuote(c) && i + 1 < text.size() && text[i + 1] == c) {
            ++i;
        } else if (isQuote(c)) {
            inQuotes = !inQuotes;
        } else if (!inQuotes && c == stop) {
            return i;
        }
    }
    return std::string_view::npos;
}

// A field or value as returned to callers: quotes deleted, left-adjusted.
std::string cleanValue(std::string_view text) { return TRIMF(REMOVEQUOTES(text)); }

// The field at `column` (from 1) of `line`, fields split at unquoted commas; blank when the
// line has fewer fields.
std::string fieldAtColumn(std::string_view line, int column) {
    if (column < 1) return {};
    line = withoutTrailingBlanks(line);
    std::size_t start = 0;
    for (int count = 1; count < column; ++count) {
        const std::size_t c = findUnquoted(line.substr(start), ',');
        if (c == std::string_view::npos) return {};
        start += c + 1;
    }
    std::string_view field = line.substr(start);
    const std::size_t c = findUnquoted(field, ',');
    if (c != std::string_view::npos) field = field.substr(0, c);
    return cleanValue(field);
}

enum class KeywordValueEnd { NextComma, EndOfLine };

// The value after "keyword =" (the keyword searched in the lower-case line), or the field at
// the column when the keyword is blank or absent.
std::string extract(std::string_view line, std::string_view lowerLine, std::string_view keyword, int column,
                    KeywordValueEnd end) {
    const std::string key = LOWERCASE(withoutTrailingBlanks(keyword));
    const std::size_t k = key.empty() ? std::string_view::npos : withoutTrailingBlanks(lowerLine).find(key);
    if (k == std::string_view::npos) return fieldAtColumn(line, column);

    line = withoutTrailingBlanks(line);
    const std::string_view after = line.substr(std::min(k + key.size(), line.size()));
    const std::size_t eq = after.find('=');
    if (eq == std::string_view::npos) {
        fatalMessage("ERROR 0203 - No \"=\" sign found after keyword \"" +
                     std::string(withoutTrailingBlanks(keyword)) + "\".");
    }
    std::string_view value = after.substr(eq + 1);
    if (end == KeywordValueEnd::NextComma) {
        const std::size_t c = findUnquoted(value, ',');
        if (c != std::string_view::npos) value = value.substr(0, c);
    }
    return cleanValue(value);
}

// The conversion failure of EXTRACTINTEGER and EXTRACTREAL.
[[noreturn]] void conversionFailure(std::string_view text, int column, bool integer,
                                    std::string_view keyword) {
    platform::console().line(conversionMessage(text, column, integer, keyword));
    EXITS();
}

// The first free-form item of a text into value; false when it is no value of the type or the
// text holds no item. An empty item or a slash leaves the value as it was.
template <class T>
bool readFirstItem(std::string_view text, T& value) {
    return readList(text, value).status == ListStatus::ok;
}

// EXTRACTINTEGER and EXTRACTREAL: the value of EXTRACTSTRING read as a number of type T.
template <class T>
T extractNumber(std::string_view line, std::string_view lowerLine, std::string_view keyword, int column,
                T defaultValue) {
    const std::string s = extract(line, lowerLine, keyword, column, KeywordValueEnd::NextComma);
    if (s.empty()) return defaultValue;
    T value = defaultValue;
    if (!readFirstItem(s, value)) conversionFailure(s, column, std::is_integral_v<T>, keyword);
    return value;
}

}  // namespace

std::string conversionMessage(std::string_view text, int column, bool integer, std::string_view field) {
    std::string msg = " Could not convert \"" + std::string(withoutTrailingBlanks(text)) + "\" in column";
    appendInteger(msg, column, 3);
    msg += integer ? " to an integer" : " to a real";
    msg += " value for the ";
    msg += withoutTrailingBlanks(field);
    msg += " field.";
    return msg;
}

int NEXTUNQUOTEDCOMMA(std::string_view text) {
    const std::size_t p = findUnquoted(text, ',');
    return p == std::string_view::npos ? 0 : static_cast<int>(p + 1);
}

int CSVCOLUMN(std::string_view line, std::string_view name, int defaultColumn) {
    std::string work(line);
    int column = 0;
    while (!BLANK(work)) {
        ++column;
        const std::size_t comma = work.find(',');
        if (ASAME(std::string_view(work).substr(0, comma), name)) return column;
        if (comma == std::string::npos) break;
        work.erase(0, comma + 1);
    }
    return defaultColumn;
}

bool CSVVALUE(std::string_view line, int n, float& value) {
    value = 0.0f;
    std::string_view work = line;
    for (int i = 1; i < n; ++i) {
        const std::size_t comma = work.find(',');
        if (comma == std::string_view::npos) return false;
        work.remove_prefix(comma + 1);
    }
    const std::string_view field = withoutTrailingBlanks(work.substr(0, work.find(',')));
    if (field.empty()) return false;
    // One fixed field: blanks inside it do not count.
    const std::string digits = REMOVESPACES(field);
    if (digits.empty()) return false;
    FreeFormScanner s(digits);
    float v = 0.0f;
    if (s.scanFloat(v) != Scan::value || !s.atEnd()) return false;
    value = v;
    return true;
}

std::string EXTRACTSTRING(std::string_view line, std::string_view lowerLine, std::string_view keyword,
                          int column) {
    return extract(line, lowerLine, keyword, column, KeywordValueEnd::NextComma);
}

std::string EXTRACTSTRINGREM(std::string_view line, std::string_view lowerLine, std::string_view keyword,
                             int column) {
    return extract(line, lowerLine, keyword, column, KeywordValueEnd::EndOfLine);
}

int EXTRACTINTEGER(std::string_view line, std::string_view lowerLine, std::string_view keyword, int column,
                   int defaultValue) {
    return extractNumber(line, lowerLine, keyword, column, defaultValue);
}

float EXTRACTREAL(std::string_view line, std::string_view lowerLine, std::string_view keyword, int column,
                  float defaultValue) {
    return extractNumber(line, lowerLine, keyword, column, defaultValue);
}

std::vector<CsvField> csvFields(std::string_view line) {
    line = withoutTrailingBlanks(line);
    std::vector<CsvField> fields;
    std::size_t i = 0;
    for (;;) {
        CsvField f;
        std::size_t start = i;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
        std::size_t end = start;
        if (start < line.size() && isQuote(line[start])) {
            const char quote = line[start];
            f.quoted = true;
            std::size_t j = start + 1;
            for (; j < line.size(); ++j) {
                if (line[j] != quote) {
                    f.text += line[j];
                } else if (j + 1 < line.size() && line[j + 1] == quote) {
                    f.text += quote;
                    ++j;
                } else {
                    break;
                }
            }
            end = std::min(line.find(',', j), line.size());
            if (j + 1 < end) f.after = TRIMF(line.substr(j + 1, end - j - 1));
        } else {
            end = std::min(line.find(',', i), line.size());
            f.text = TRIMF(line.substr(i, end - i));
        }
        fields.push_back(std::move(f));
        if (end >= line.size()) return fields;
        i = end + 1;
    }
}

std::string csvQuotedText(std::string_view text, const LayerCharset& charset) {
    return quoted(textInUtf8(text, charset));
}

std::string csvFieldText(std::string_view text, const LayerCharset& charset) {
    return csvField(textInUtf8(text, charset));
}

std::string FIRSTUNQUOTEDWORD(std::string& text) {
    const std::string_view t = withoutTrailingBlanks(text);
    if (t.empty()) {
        text.clear();
        return {};
    }
    const std::size_t blank = findUnquoted(t, ' ');
    if (blank == std::string_view::npos) {
        std::string word = cleanValue(t);
        text.clear();
        return word;
    }
    std::string word = cleanValue(t.substr(0, blank));
    text = TRIMF(t.substr(blank + 1));
    return word;
}

}  // namespace gm::core
