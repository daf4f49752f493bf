/*
 * Turns numbers into left-adjusted text through a 20-character work field, and reads small counts
 * and values out of text. The A* routines choose decimals or zero-padding, write the number with
 * writeFixed or writeInteger, then strip the field's leading blanks and, for the magnitude-chosen
 * forms, its trailing zeros. The InFull variants rebuild the form with formatFixed when the field
 * came back as asterisks. The substring, number-count and day routines scan the trimmed text
 * directly, and CHECKINT* hand the text to the free-form scanner.
 */
#include "core/numbers.h"

#include <algorithm>
#include <cmath>

#include "core/fixedfmt.h"
#include "core/freeform.h"
#include "core/text.h"

namespace gm::core {
namespace {

// The 20-character work field, left-adjusted (the field never ends in a blank).
std::string leftAdjusted(const char* field) {
    int i = 0;
    while (i < kNumberField && field[i] == ' ') ++i;
    return std::string(field + i, static_cast<std::size_t>(kNumberField - i));
}

// Fixed-point form of x with d decimals in the work field, left-adjusted; with `dropZeros` the
// trailing zeros are removed back to the decimal point at the latest. With `full` a form too wide
// for the field is written at its own width instead of as asterisks.
std::string fixedText(double x, int d, bool dropZeros, bool full = false) {
    char field[kNumberField];
    writeFixed(field, x, kNumberField, d);
    // No form begins with an asterisk: the field holds them only when the form did not fit.
    if (full && field[0] == '*') {
        // The form did not fit, so it is rebuilt at the width it needs; the zero stripping below
        // it still stops at the decimal point.
        std::string text = formatFixed(x, 0, d);
        if (dropZeros)
            while (text.size() > 1 && text.back() == '0') text.pop_back();
        return text;
    }
    int n = kNumberField;
    // The loop stops at the decimal point because '.' is not a zero: 12.500 becomes "12.5" and
    // 10.000 becomes "10.".
    if (dropZeros)
        while (n > 1 && field[n - 1] == '0') --n;
    int i = 0;
    while (i < n && field[i] == ' ') ++i;
    return std::string(field + i, static_cast<std::size_t>(n - i));
}

std::string integerText(std::int64_t n, int digits) {
    char field[kNumberField];
    writeInteger(field, n, kNumberField);
    if (n >= 0) {
        digits = std::clamp(digits, 1, kNumberField);
        // Turns the blanks left of the number into zeros within the last `digits` columns,
        // stopping at the first non-blank. The last column always holds a digit. For 5 with 3
        // digits, columns 17 and 18 become '0', giving "005".
        for (int k = kNumberField - digits; k < kNumberField - 1 && field[k] == ' '; ++k) field[k] = '0';
    }
    return leftAdjusted(field);
}

// An integer field of a fixed width as a formatted read takes it: blanks are ignored, an
// optional sign, then digits; an all-blank field is 0.
bool readIntegerField(std::string_view field, int& value) {
    long v = 0;
    bool neg = false;
    bool signSeen = false;
    bool digitSeen = false;
    for (char c : field) {
        if (c == ' ') continue;
        // Only one sign is taken, and only before the first digit. Blanks are skipped everywhere,
        // so "1 2" reads as 12.
        if ((c == '+' || c == '-') && !signSeen && !digitSeen) {
            signSeen = true;
            neg = c == '-';
            continue;
        }
        if (c < '0' || c > '9') return false;
        digitSeen = true;
        v = v * 10 + (c - '0');
    }
    // A lone sign is rejected, but an empty or all-blank field gives 0.
    if (signSeen && !digitSeen) return false;
    value = static_cast<int>(neg ? -v : v);
    return true;
}

}  // namespace

std::string AINTEGER(std::int32_t n) { return integerText(n, 1); }
std::string AINTEGER8(std::int64_t n) { return integerText(n, 1); }
std::string AINTEGERPREC0(std::int32_t n, std::int32_t digits) { return integerText(n, digits); }
std::string AINTEGER8PREC0(std::int64_t n, std::int32_t digits) { return integerText(n, digits); }

namespace {

// The decimals of AREAL for x.
int arealDecimals(float x) {
    const float a = std::fabs(x);
    int d = 0;
    // 12.5 is below 100, so it gets 2 decimals; "12.50" then loses its zero in AREAL to become
    // "12.5".
    if (a < 0.01f)
        d = 6;
    else if (a < 0.1f)
        d = 5;
    else if (a < 1.0f)
        d = 4;
    else if (a < 10.0f)
        d = 3;
    else if (a < 100.0f)
        d = 2;
    else if (a < 1000.0f)
        d = 1;
    return d;
}

// The decimals of AREAL8 for x.
int areal8Decimals(double x) {
    const double a = std::fabs(x);
    int d = 0;
    double limit = 1.0;
    // limit runs 1, 10, …, 1e9 as k falls from 10 to 1. So 0.1 gets 10 decimals, 12.5 gets 8, and
    // 1e9 or more gets 0.
    for (int k = 10; k > 0; --k, limit *= 10.0) {
        if (a < limit) {
            d = k;
            break;
        }
    }
    return d;
}

}  // namespace

std::string AREAL(float x) { return fixedText(x, arealDecimals(x), true); }
std::string AREAL8(double x) { return fixedText(x, areal8Decimals(x), true); }
std::string AREALD(float x, std::int32_t d) { return fixedText(x, d, false); }
std::string AREALD8(double x, std::int32_t d) { return fixedText(x, d, false); }
std::string arealInFull(float x) { return fixedText(x, arealDecimals(x), true, true); }
std::string areal8InFull(double x) { return fixedText(x, areal8Decimals(x), true, true); }
std::string arealdInFull(float x, std::int32_t d) { return fixedText(x, d, false, true); }

std::int32_t NUMBEROFSUBSTRINGS(std::string_view text, std::string_view delimiter) {
    text = withoutTrailingBlanks(text);
    if (BLANK(text)) return 0;
    if (delimiter.empty()) return 1;
    std::int32_t count = 1;
    // The search resumes one character after each find, so overlapping occurrences count: "aaa"
    // with "aa" gives 3.
    for (std::size_t f = text.find(delimiter); f != std::string_view::npos; f = text.find(delimiter, f + 1))
        ++count;
    return count;
}

std::string SUBSTRING(std::string_view text, std::string_view delimiter, std::int32_t n) {
    text = withoutTrailingBlanks(text);
    if (n < 1) return {};
    std::int32_t count = 1;
    std::size_t pos = 0;
    if (!delimiter.empty()) {
        // Steps over at most n-1 delimiters; count ends below n when the text has fewer of them.
        for (std::size_t f = text.find(delimiter); count < n && f != std::string_view::npos;
             f = text.find(delimiter, pos)) {
            ++count;
            pos = f + 1;
        }
    }
    if (count != n) return {};
    const std::size_t f = delimiter.empty() ? std::string_view::npos : text.find(delimiter, pos);
    std::string_view piece = f == std::string_view::npos ? text.substr(pos) : text.substr(pos, f - pos);
    piece = withoutTrailingBlanks(piece);
    // Leading blanks are removed as well, and an all-blank piece gives an empty result.
    const std::size_t first = piece.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    piece.remove_prefix(first);
    return std::string(piece.substr(0, 100000));
}

std::int32_t NUMBEROFNUMBERS(std::string_view line) {
    line = withoutTrailingBlanks(line);
    std::int32_t count = 0;
    bool inNumber = false;
    bool afterComma = false;
    for (char c : line) {
        // Any of these characters starts or continues a number, so "1-2" counts once and a lone
        // "e" counts as a number.
        if ((c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'e' || c == 'E') {
            if (!inNumber) {
                ++count;
                inNumber = true;
                afterComma = false;
            }
        } else if (c == '!' || c == '#') {
            break;
        } else if (c == ' ' || c == '\t') {
            if (!afterComma) inNumber = false;
        } else if (c == ',') {
            // A comma that directly follows a comma counts an empty number. "1,,2" counts 1, then
            // the empty one, then 2, giving 3.
            if (!inNumber && afterComma) ++count;
            inNumber = false;
            afterComma = true;
        } else {
            // Stops at the first character that belongs to no number and returns the count so far,
            // negated.
            return -count;
        }
    }
    return count;
}

std::int32_t NUMBEROFDAYS(std::string_view date) {
    static constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    auto field = [&](std::size_t from, std::size_t len) {
        // A field past the end of the text is empty and reads as 0, so "2000" fails on month 0.
        return from < date.size() ? date.substr(from, len) : std::string_view{};
    };
    int year = 0, month = 0, day = 0;
    if (!readIntegerField(field(0, 4), year) || !readIntegerField(field(4, 2), month) ||
        !readIntegerField(field(6, 2), day))
        return -1;
    if (month < 1 || month > 12) return -1;
    if (month == 2 && day > 28) day = 28;
    // "20000301" gives 0 + 59 + 1 = 60. The day is checked only against February's cap of 28, not
    // against other month lengths.
    return (year - 2000) * 365 + kDaysBefore[month - 1] + day;
}

bool CHECKINT(std::string_view text, std::int32_t& value) {
    FreeFormScanner s(text);
    int v = 0;
    // The value is written only on success, so on failure the caller's variable keeps its old
    // content.
    if (s.scanInt(v) != Scan::value) return false;
    value = v;
    return true;
}

bool CHECKINT4(std::string_view text, std::int32_t& value) { return CHECKINT(text, value); }

bool CHECKINT8(std::string_view text, std::int64_t& value) {
    FreeFormScanner s(text);
    std::int64_t v = 0;
    if (s.scanInt64(v) != Scan::value) return false;
    value = v;
    return true;
}

}  // namespace gm::core
