// C wrappers of the CSV field and keyword value routines.
#include "capi/capi_texts.h"
#include "core/csv.h"
#include "gridmorph/gridmorph.h"

using gm::capi::textIn;
using gm::capi::textOut;

namespace {

using ExtractFn = std::string (*)(std::string_view, std::string_view, std::string_view, int);

// Shared body of EXTRACTSTRING and EXTRACTSTRINGREM. Each pointer and length pair becomes a view
// through textIn, so a null pointer or a length of zero or less arrives as an empty text. The
// return is the full length of fn's result, not the number of bytes copied. A return above cap
// therefore tells the caller the text was cut, and how large a buffer would hold it.
int64_t extractText(ExtractFn fn, const char* line, int64_t lineLen, const char* lowerLine,
                    int64_t lowerLineLen, const char* keyword, int64_t keywordLen, int32_t column, char* out,
                    int64_t cap) {
    return textOut(
        fn(textIn(line, lineLen), textIn(lowerLine, lowerLineLen), textIn(keyword, keywordLen), column), out,
        cap);
}

}  // namespace

extern "C" {

GM_EXPORT int32_t CSVCOLUMN(const char* line, int64_t lineLen, const char* name, int64_t nameLen,
                            int32_t defaultColumn) {
    // defaultColumn goes to the core routine unchanged; this wrapper only turns the two pointer
    // and length pairs into views.
    return gm::core::CSVCOLUMN(textIn(line, lineLen), textIn(name, nameLen), defaultColumn);
}

GM_EXPORT int32_t CSVVALUE(const char* line, int64_t lineLen, int32_t n, float* value) {
    // v starts at 0.0 so that what is written to *value is always a defined float, whatever the
    // core routine does with it.
    float v = 0.0f;
    const bool answer = gm::core::CSVVALUE(textIn(line, lineLen), n, v);
    // The value is written whether or not the core routine answers true, so a caller should check
    // the return first; a null value only skips the write.
    if (value != nullptr) *value = v;
    return answer ? 1 : 0;
}

GM_EXPORT int64_t EXTRACTSTRING(const char* line, int64_t lineLen, const char* lowerLine,
                                int64_t lowerLineLen, const char* keyword, int64_t keywordLen, int32_t column,
                                char* out, int64_t cap) {
    // Same buffer rule as extractText: a return greater than cap means out holds only the first
    // cap bytes.
    return extractText(gm::core::EXTRACTSTRING, line, lineLen, lowerLine, lowerLineLen, keyword, keywordLen,
                       column, out, cap);
}

GM_EXPORT int64_t EXTRACTSTRINGREM(const char* line, int64_t lineLen, const char* lowerLine,
                                   int64_t lowerLineLen, const char* keyword, int64_t keywordLen,
                                   int32_t column, char* out, int64_t cap) {
    return extractText(gm::core::EXTRACTSTRINGREM, line, lineLen, lowerLine, lowerLineLen, keyword,
                       keywordLen, column, out, cap);
}

GM_EXPORT int32_t EXTRACTINTEGER(const char* line, int64_t lineLen, const char* lowerLine,
                                 int64_t lowerLineLen, const char* keyword, int64_t keywordLen,
                                 int32_t column, int32_t defaultValue) {
    // No buffer here: the integer comes back directly, and defaultValue goes to the core routine
    // as it stands.
    return gm::core::EXTRACTINTEGER(textIn(line, lineLen), textIn(lowerLine, lowerLineLen),
                                    textIn(keyword, keywordLen), column, defaultValue);
}

// Same as EXTRACTINTEGER but for a float result.
GM_EXPORT float EXTRACTREAL(const char* line, int64_t lineLen, const char* lowerLine, int64_t lowerLineLen,
                            const char* keyword, int64_t keywordLen, int32_t column, float defaultValue) {
    return gm::core::EXTRACTREAL(textIn(line, lineLen), textIn(lowerLine, lowerLineLen),
                                 textIn(keyword, keywordLen), column, defaultValue);
}

}  // extern "C"
