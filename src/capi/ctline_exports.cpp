// C wrappers of the control-file line routines.
#include "capi/capi_texts.h"
#include "core/ctlines.h"
#include "gridmorph/gridmorph.h"

using gm::capi::editInPlace;
using gm::capi::textIn;
using gm::capi::textInPlace;
using gm::capi::textOut;

extern "C" {

GM_EXPORT int32_t READLINE(int32_t unit, char* line, int64_t cap) {
    std::string text;
    const bool answer = gm::core::READLINE(unit, text);
    // cap is the length of the caller's line buffer. The line read is cut at cap bytes and padded
    // with blanks, with no NUL added. The buffer is rewritten even when the answer is false.
    textInPlace(text, line, cap);
    return answer ? 1 : 0;
}

GM_EXPORT int32_t COMMENTLINE(char* line, int64_t cap) {
    // The first cap bytes, up to any NUL, are edited and written back blank-padded. For example,
    // with cap 10 and an edit giving "xy", the buffer holds "xy" and 8 blanks.
    return editInPlace(line, cap, [](std::string& t) { return gm::core::COMMENTLINE(t); }) ? 1 : 0;
}

GM_EXPORT int32_t CHECKLINE(const char* line, int64_t lineLen, const char* keyword, int64_t keywordLen,
                            const char* separator, int64_t separatorLen, int32_t column, char* value,
                            int64_t valueCap, char* command, int64_t commandCap) {
    std::string v, c;
    const bool answer = gm::core::CHECKLINE(textIn(line, lineLen), textIn(keyword, keywordLen),
                                            textIn(separator, separatorLen), column, v, c);
    // The lengths textOut returns for value and command are not passed back to the caller.
    textOut(v, value, valueCap);
    textOut(c, command, commandCap);
    return answer ? 1 : 0;
}

}  // extern "C"
