// C wrappers of the message routines. The block DMESSAGES itself is defined with them in
// core/messages.cpp.
#include "core/messages.h"
#include "gridmorph/gridmorph.h"

extern "C" {

GM_EXPORT void DMESSAGE(int32_t blankLines) { gm::core::DMESSAGE(blankLines); }

GM_EXPORT void DMESSAGEXY(int32_t blankLines, double x, double y) { gm::core::DMESSAGEXY(blankLines, x, y); }

GM_EXPORT void DMESSAGECLEAR(void) { gm::core::DMESSAGECLEAR(); }

GM_EXPORT void DMESSAGERESETCOUNTERS(void) { gm::core::DMESSAGERESETCOUNTERS(); }

GM_EXPORT void DLINE(int32_t unit) { gm::core::DLINE(unit); }

}  // extern "C"
