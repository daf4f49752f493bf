// C wrappers of the file-unit and exit routines exported by name.
#include "capi/capi_texts.h"
#include "core/exits.h"
#include "core/units.h"
#include "gridmorph/gridmorph.h"

extern "C" {

GM_EXPORT int32_t LENSL(char* text, int64_t n) {
    const int32_t length = gm::core::LENSL(gm::capi::textIn(text, n));
    // A text with nothing significant in it is left unchanged.
    if (text != nullptr && length > 0 && length < n) text[length] = '\0';
    return length;
}

GM_EXPORT void EXITS(void) { gm::core::EXITS(); }

}  // extern "C"
