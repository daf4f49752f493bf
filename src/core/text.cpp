/*
 * Text helpers that take views, leave out trailing blanks and mostly return std::string without
 * trailing blanks. Case-insensitive search goes through findNoCase, on which FLAGEXISTS,
 * FLAGEXISTSRET, REPLACE and REPLACEALL rest. Name comparison in ASAME and ASAMECS runs through
 * comparedForm, which builds each name in a fixed 1000-character buffer. The editing functions
 * copy the text through a keep test (copyKeeping) or a character map (mapChars).
 */
#include "core/text.h"

#include <algorithm>
#include <array>

#include "platform/lineends.h"

namespace gm::core {

namespace {

constexpr std::size_t kComparedNameLength = 1000;  // characters of a name that ASAME compares
// The number of characters SS256 keeps.
constexpr std::size_t kSs256Length = 256;
// Replacements that REPLACEALL makes beyond one per character of its text before it stops.
constexpr std::size_t kReplaceAllExtraSteps = 100000;

// The text without leading blanks, as a view.
std::string_view withoutLeadingBlanks(std::string_view text) {
    // Only ' ' counts as a leading blank; a leading tab is kept.
    std::size_t k = 0;
    while (k < text.size() && text[k] == ' ') ++k;
    return text.substr(k);
}

std::string_view trimmedView(std::string_view text) {
    return withoutLeadingBlanks(withoutTrailingBlanks(text));
}

// Copies the characters of `text` (trailing blanks left out) for which keep(c) holds.
template <class Keep>
std::string copyKeeping(std::string_view text, Keep keep) {
    text = withoutTrailingBlanks(text);
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (keep(c)) out.push_back(c);
    // Dropping characters can leave new trailing blanks: REMOVEQUOTES on `ab "` keeps "ab ", which
    // this cuts to "ab".
    out.resize(withoutTrailingBlanks(out).size());
    return out;
}

// The form in which ASAME/ASAMECS compare a name: quotes deleted, cut at 1000 characters, tabs
// deleted, leading and trailing blanks removed. Written into `buffer`; returns a view of it.
std::string_view comparedForm(std::string_view text, std::array<char, kComparedNameLength>& buffer) {
    text = withoutTrailingBlanks(text);
    std::size_t taken = 0;  // characters left after quote deletion
    std::size_t n = 0;
    for (char c : text) {
        if (c == '"' || c == '\'') continue;
        // taken counts the characters that are not quotes, tabs included; the 1001st stops the
        // copy, so at most 1000 characters reach the buffer.
        if (taken++ == kComparedNameLength) break;
        if (c != '\t') buffer[n++] = c;
    }
    // Trimming comes after tab deletion, so blanks that stood next to a deleted tab at either end
    // are removed as well.
    return trimmedView(std::string_view(buffer.data(), n));
}

bool sameCompared(std::string_view a, std::string_view b, bool ignoreCase) {
    std::array<char, kComparedNameLength> bufA, bufB;
    std::string_view x = comparedForm(a, bufA);
    std::string_view y = comparedForm(b, bufB);
    // Names of different lengths differ in either mode; the case test follows only for equal
    // lengths.
    if (x.size() != y.size()) return false;
    if (!ignoreCase) return x == y;
    for (std::size_t k = 0; k < x.size(); ++k)
        if (upperChar(x[k]) != upperChar(y[k])) return false;
    return true;
}

bool flagPairExists(std::string_view line, std::string_view first, std::string_view second,
                    std::string_view keyword) {
    // Each prefix is joined with the trimmed keyword, and the first form is tried before the
    // second: READGIS(line, "Grid") looks for "Read MI Grid", then "Read GIS Grid".
    std::string_view key = trimmedView(keyword);
    std::string flag;
    flag.reserve(second.size() + key.size());
    flag.append(first).append(key);
    if (FLAGEXISTS(line, flag)) return true;
    flag.assign(second).append(key);
    return FLAGEXISTS(line, flag);
}

bool startsRowOfNumbers(std::string_view adjusted) {
    // An empty text counts as the start of a row of numbers.
    if (adjusted.empty()) return true;
    char c = adjusted.front();
    // Only the first character is tested, so "-x" or ".txt" also pass.
    return isDigitChar(c) || c == '-' || c == '.';
}

bool onlyDigits(std::string_view adjusted) {
    // An empty text is not a number; a sign or a point makes it fail.
    if (adjusted.empty()) return false;
    for (char c : adjusted)
        if (!isDigitChar(c)) return false;
    return true;
}

template <class Convert>
std::string mapChars(std::string_view text, Convert convert) {
    // Trailing blanks are dropped before the characters are mapped.
    std::string out(withoutTrailingBlanks(text));
    for (char& c : out) c = convert(c);
    return out;
}

}  // namespace

std::size_t findNoCase(std::string_view text, std::string_view what, std::size_t from) {
    // A start past the end finds nothing, an empty `what` is found at `from`, and the `what` size
    // check keeps `last` from wrapping below zero.
    if (from > text.size()) return std::string_view::npos;
    if (what.empty()) return from;
    if (what.size() > text.size()) return std::string_view::npos;
    const char first = upperChar(what.front());
    const std::size_t last = text.size() - what.size();
    for (std::size_t k = from; k <= last; ++k) {
        if (upperChar(text[k]) != first) continue;
        std::size_t j = 1;
        while (j < what.size() && upperChar(text[k + j]) == upperChar(what[j])) ++j;
        if (j == what.size()) return k;
    }
    return std::string_view::npos;
}

// ---- text tests and keywords ----

bool FLAGEXISTS(std::string_view line, std::string_view flag) {
    // Trailing blanks are cut from both sides, so the flag "Grid " matches "grid" at the very end
    // of a line.
    return findNoCase(withoutTrailingBlanks(line), withoutTrailingBlanks(flag)) != std::string_view::npos;
}

bool FLAGEXISTSRET(std::string_view line, std::string_view flag, std::string& rest) {
    line = withoutTrailingBlanks(line);
    flag = withoutTrailingBlanks(flag);
    std::size_t k = findNoCase(line, flag);
    if (k == std::string_view::npos) {
        rest.clear();
        return false;
    }
    // `rest` is everything after the match, leading blanks included: the line "Read GIS Grid
    // a.asc" with the flag "Grid" gives " a.asc".
    rest.assign(line.substr(k + flag.size()));
    return true;
}

bool READGIS(std::string_view line, std::string_view keyword) {
    return flagPairExists(line, "Read MI ", "Read GIS ", keyword);
}

bool WRITEGIS(std::string_view line, std::string_view keyword) {
    return flagPairExists(line, "Write MI ", "Write GIS ", keyword);
}

bool READROWCOL(std::string_view line, std::string_view keyword) {
    return flagPairExists(line, "Read MID ", "Read RowCol ", keyword);
}

bool ASAME(std::string_view a, std::string_view b) { return sameCompared(a, b, true); }

bool ASAMECS(std::string_view a, std::string_view b) { return sameCompared(a, b, false); }

bool BLANK(std::string& text) {
    // The caller's text is replaced by its form without tabs and trailing blanks, so " \t "
    // becomes empty and counts as blank.
    text = REMOVETABS(text);
    return text.empty();
}

// This form leaves the text unchanged and treats only blanks and tabs as empty characters.
bool BLANK(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t') return false;
    return true;
}

bool NUMBERLINE(std::string& line) {
    // The caller's line is trimmed in place before the test.
    line = TRIMF(line);
    return startsRowOfNumbers(line);
}

bool NUMBERLINE(std::string_view line) { return startsRowOfNumbers(trimmedView(line)); }

bool POSITIVEINTEGERNUMBER(std::string& text) {
    text = TRIMF(text);
    return onlyDigits(text);
}

bool POSITIVEINTEGERNUMBER(std::string_view text) { return onlyDigits(trimmedView(text)); }

std::string SS256(std::string_view text) {
    text = withoutTrailingBlanks(text);
    // The cut is taken after trailing blanks are dropped, and the result is cut again, so blanks
    // at the 256-character cut go too.
    return std::string(withoutTrailingBlanks(text.substr(0, kSs256Length)));
}

// ---- text editing ----

std::string REMOVETABS(std::string_view text) {
    return copyKeeping(text, [](char c) { return c != '\t'; });
}

std::string REMOVESPACES(std::string_view text) {
    return copyKeeping(text, [](char c) { return c != ' '; });
}

std::string REMOVEQUOTES(std::string_view text) {
    return copyKeeping(text, [](char c) { return c != '"' && c != '\''; });
}

// A `replacement` of '\0' drops the characters that are not letters or digits. "X" comes back when
// nothing is left: "a-b" with '_' gives "a_b", and "--" with '\0' gives "X".
std::string ALPHANUMERICONLY(std::string_view text, char replacement) {
    text = withoutTrailingBlanks(text);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (isLetterChar(c) || isDigitChar(c))
            out.push_back(c);
        else if (replacement != '\0')
            out.push_back(replacement);
    }
    out.resize(withoutTrailingBlanks(out).size());
    if (out.empty()) out.push_back('X');
    return out;
}

std::string CLEANATTRIBUTENAME(std::string_view text) {
    // Letters, digits and '_' are kept, so "depth (m)" gives "depthm".
    std::string out = copyKeeping(text, [](char c) { return isLetterChar(c) || isDigitChar(c) || c == '_'; });
    if (out.empty()) out.push_back('X');
    return out;
}

std::string DOUBLEQUOTE(std::string_view text) {
    text = withoutTrailingBlanks(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        out.push_back(c);
        // Only double quotes are doubled; single quotes are kept as they are.
        if (c == '"') out.push_back('"');
    }
    return out;
}

std::string UPPERCASE(std::string_view text) { return mapChars(text, upperChar); }

std::string LOWERCASE(std::string_view text) { return mapChars(text, lowerChar); }

std::string quoted(std::string_view text) { return '"' + DOUBLEQUOTE(text) + '"'; }

std::string csvField(std::string_view text) {
    text = withoutTrailingBlanks(text);
    // Quoted only when the text holds a comma, a double quote, CR or LF: a"b gives "a""b".
    if (text.find_first_of(",\"\r\n") != std::string_view::npos) return quoted(text);
    return std::string(text);
}

std::string TRIMF(std::string_view text) { return std::string(trimmedView(text)); }

std::string REPLACE(std::string_view text, std::string_view searched, std::string_view replacement) {
    text = withoutTrailingBlanks(text);
    searched = withoutTrailingBlanks(searched);
    replacement = withoutTrailingBlanks(replacement);
    // Only the first match is replaced, without regard to case. An empty `searched` is found at 0,
    // so REPLACE("abc", "", "x") gives "xabc".
    std::size_t k = findNoCase(text, searched);
    if (k == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size() + replacement.size());
    out.append(text.substr(0, k)).append(replacement).append(text.substr(k + searched.size()));
    out.resize(withoutTrailingBlanks(out).size());
    return out;
}

std::string REPLACEALL(std::string_view text, std::string_view searched, std::string_view replacement) {
    searched = withoutTrailingBlanks(searched);
    // An empty search text goes to REPLACE, so it inserts the replacement once at the front.
    if (searched.empty()) return REPLACE(text, searched, replacement);
    replacement = withoutTrailingBlanks(replacement);
    std::string out(withoutTrailingBlanks(text));
    // After each replacement the first occurrence in the result is sought again. None began
    // before position k, and the text there is unchanged, so a new one can only begin where it
    // overlaps the inserted replacement: the search resumes searched.size() - 1 characters
    // before k ("a---b" with "--" and "-" gives "a-b"). A replacement that holds the searched
    // text would be found again for ever: the search then goes on after it. Replacements that
    // keep making new occurrences stop after a bound far above any real text's needs.
    const bool holdsSearched = findNoCase(replacement, searched) != std::string_view::npos;
    const std::size_t overlap = searched.size() - 1;
    // At most out.size() + 100000 replacements are made, so the loop ends even when replacements
    // keep making new matches.
    std::size_t budget = out.size() + kReplaceAllExtraSteps;
    for (std::size_t k = findNoCase(out, searched); k != std::string_view::npos && budget > 0; --budget) {
        out.replace(k, searched.size(), replacement);
        // Example with holdsSearched: "aa" with "a" replaced by "aa". After "aaa" the search
        // starts again at 2, finds the second original 'a' and gives "aaaa"; each original 'a' is
        // doubled once.
        const std::size_t from = holdsSearched ? k + replacement.size() : (k > overlap ? k - overlap : 0);
        k = findNoCase(out, searched, from);
    }
    out.resize(withoutTrailingBlanks(out).size());
    return out;
}

std::string withoutByteOrderMarks(std::string_view text) {
    const std::string_view mark = platform::kByteOrderMark;  // U+FEFF in UTF-8
    std::string out(text);
    // Every mark is removed, not only a leading one; the search restarts at the same index because
    // erase moves the rest of the text back.
    for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at))
        out.erase(at, mark.size());
    return out;
}

std::string dataName(std::string_view text, char with, bool inFolder) {
    std::string name = withoutByteOrderMarks(text);
    name.resize(withoutTrailingBlanks(name).size());
    for (char& c : name) {
        // Control characters are always replaced; with `inFolder`, '/', '\' and ':' are too, so
        // "a/b:c" with '_' gives "a_b_c".
        if (isControlChar(c) || (inFolder && (c == '/' || c == '\\' || c == ':'))) c = with;
    }
    return name;
}

}  // namespace gm::core
