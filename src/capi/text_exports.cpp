// C wrappers of the text tests, keyword tests and text editing routines.
#include "capi/capi_texts.h"
#include "core/text.h"
#include "gridmorph/gridmorph.h"

using gm::capi::editInPlace;
using gm::capi::textIn;
using gm::capi::textOut;

extern "C" {

// ---- text tests and keywords ----

GM_CAPI_TWO_TEXT_TEST(FLAGEXISTS)
GM_CAPI_TWO_TEXT_TEST(READGIS)
GM_CAPI_TWO_TEXT_TEST(WRITEGIS)
GM_CAPI_TWO_TEXT_TEST(READROWCOL)
GM_CAPI_TWO_TEXT_TEST(ASAME)
GM_CAPI_TWO_TEXT_TEST(ASAMECS)

GM_EXPORT int32_t FLAGEXISTSRET(const char* line, int64_t lineLen, const char* flag, int64_t flagLen,
                                char* rest, int64_t restCap, int64_t* restLen) {
    // The rest of the line goes to (rest, restCap). restLen gets its full length, so restLen
    // greater than restCap shows the rest was cut.
    std::string text;
    bool found = gm::core::FLAGEXISTSRET(textIn(line, lineLen), textIn(flag, flagLen), text);
    int64_t length = textOut(text, rest, restCap);
    if (restLen != nullptr) *restLen = length;
    return found ? 1 : 0;
}

GM_EXPORT int32_t BLANK(char* text, int64_t n) {
    // In place: the text up to n bytes or a NUL is edited, then written back cut at n bytes and
    // padded with blanks.
    return editInPlace(text, n, [](std::string& t) { return gm::core::BLANK(t); }) ? 1 : 0;
}

GM_EXPORT int32_t NUMBERLINE(char* line, int64_t n) {
    // Same in-place rule as BLANK.
    return editInPlace(line, n, [](std::string& t) { return gm::core::NUMBERLINE(t); }) ? 1 : 0;
}

GM_EXPORT int32_t POSITIVEINTEGERNUMBER(char* text, int64_t n) {
    // Same in-place rule as BLANK.
    return editInPlace(text, n, [](std::string& t) { return gm::core::POSITIVEINTEGERNUMBER(t); }) ? 1 : 0;
}

GM_CAPI_TEXT_TO_TEXT(SS256)

// ---- text editing ----

GM_CAPI_TEXT_TO_TEXT(REMOVESPACES)
GM_CAPI_TEXT_TO_TEXT(REMOVEQUOTES)
GM_CAPI_TEXT_TO_TEXT(CLEANATTRIBUTENAME)
GM_CAPI_TEXT_TO_TEXT(DOUBLEQUOTE)
GM_CAPI_TEXT_TO_TEXT(UPPERCASE)
GM_CAPI_TEXT_TO_TEXT(LOWERCASE)
GM_CAPI_TEXT_TO_TEXT(TRIMF)

GM_EXPORT int64_t ALPHANUMERICONLY(const char* s, int64_t n, char replacement, char* out, int64_t cap) {
    // replacement is passed as a single char to the core routine.
    return textOut(gm::core::ALPHANUMERICONLY(textIn(s, n), replacement), out, cap);
}

GM_EXPORT int64_t REPLACE(const char* s, int64_t n, const char* searched, int64_t searchedLen,
                          const char* replacement, int64_t replacementLen, char* out, int64_t cap) {
    // All three texts come in as views, so a null or zero-length text acts as empty. The return is
    // the full length of the result.
    return textOut(
        gm::core::REPLACE(textIn(s, n), textIn(searched, searchedLen), textIn(replacement, replacementLen)),
        out, cap);
}

GM_EXPORT int64_t REPLACEALL(const char* s, int64_t n, const char* searched, int64_t searchedLen,
                             const char* replacement, int64_t replacementLen, char* out, int64_t cap) {
    // Same argument handling and return rule as REPLACE.
    return textOut(gm::core::REPLACEALL(textIn(s, n), textIn(searched, searchedLen),
                                        textIn(replacement, replacementLen)),
                   out, cap);
}

}  // extern "C"
