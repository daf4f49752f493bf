// C wrappers of the number-to-text and text-to-number routines.
#include "capi/capi_texts.h"
#include "core/numbers.h"
#include "gridmorph/gridmorph.h"

using gm::capi::textIn;
using gm::capi::textOut;

extern "C" {

// A number (and optionally a digit or decimal count) in, its text out into (out, cap).
#define GM_NUMBER_TEXT(name, Number) \
    GM_EXPORT int64_t name(Number x, char* out, int64_t cap) { return textOut(gm::core::name(x), out, cap); }
// Like GM_NUMBER_TEXT, but also passes count, a digit or decimal count, to the core routine.
#define GM_NUMBER_TEXT_COUNT(name, Number)                                    \
    GM_EXPORT int64_t name(Number x, int32_t count, char* out, int64_t cap) { \
        return textOut(gm::core::name(x, count), out, cap);                   \
    }

// Each line below defines one exported routine. It returns the full length of the number's text,
// so a return above cap means out holds only the first cap bytes.
GM_NUMBER_TEXT(AINTEGER, int32_t)
GM_NUMBER_TEXT(AINTEGER8, int64_t)
GM_NUMBER_TEXT_COUNT(AINTEGERPREC0, int32_t)
GM_NUMBER_TEXT_COUNT(AINTEGER8PREC0, int64_t)
GM_NUMBER_TEXT(AREAL, float)
GM_NUMBER_TEXT(AREAL8, double)
GM_NUMBER_TEXT_COUNT(AREALD, float)
GM_NUMBER_TEXT_COUNT(AREALD8, double)

GM_EXPORT int32_t NUMBEROFSUBSTRINGS(const char* text, int64_t textLen, const char* delimiter,
                                     int64_t delimiterLen) {
    // Both texts come in as views, so a null pointer or a length of zero or less acts as an empty
    // text.
    return gm::core::NUMBEROFSUBSTRINGS(textIn(text, textLen), textIn(delimiter, delimiterLen));
}
GM_EXPORT int64_t SUBSTRING(const char* text, int64_t textLen, const char* delimiter, int64_t delimiterLen,
                            int32_t n, char* out, int64_t cap) {
    // n picks the piece that goes to (out, cap). The return is that piece's full length.
    return textOut(gm::core::SUBSTRING(textIn(text, textLen), textIn(delimiter, delimiterLen), n), out, cap);
}

GM_EXPORT int32_t NUMBEROFNUMBERS(const char* line, int64_t n) {
    return gm::core::NUMBEROFNUMBERS(textIn(line, n));
}
GM_EXPORT int32_t NUMBEROFDAYS(const char* date, int64_t n) {
    return gm::core::NUMBEROFDAYS(textIn(date, n));
}

GM_EXPORT int32_t CHECKINT(const char* text, int64_t n, int32_t* value) {
    int32_t v = 0;
    // On failure, 0 is returned and *value is left untouched; it is written only on success, and
    // only when it is not null.
    if (!gm::core::CHECKINT(textIn(text, n), v)) return 0;
    if (value != nullptr) *value = v;
    return 1;
}
// Same as CHECKINT, for 4-byte integers.
GM_EXPORT int32_t CHECKINT4(const char* text, int64_t n, int32_t* value) { return CHECKINT(text, n, value); }
// Same rules as CHECKINT, with a 64-bit value.
GM_EXPORT int32_t CHECKINT8(const char* text, int64_t n, int64_t* value) {
    int64_t v = 0;
    if (!gm::core::CHECKINT8(textIn(text, n), v)) return 0;
    if (value != nullptr) *value = v;
    return 1;
}

}  // extern "C"
