/* gridmorph: routines exported by name from libgridmorph.
 *
 * Calling convention (C linkage, for any language that can load a shared library):
 *   - A text argument is passed as a pointer and a length in bytes (const char* s, int64_t n).
 *     The text need not be NUL-terminated; trailing blanks never count.
 *   - A text result is written into a caller's buffer (char* out, int64_t cap) and the routine
 *     returns the full length of the result; at most cap bytes are written, and a NUL is added
 *     when it fits. A result longer than cap is cut at cap.
 *   - Integers are int32_t, single-precision reals float, double-precision reals double,
 *     logical results int32_t (1 true, 0 false).
 *   - Arguments that the routine changes in place are passed by pointer.
 *   - Positions (part ends, indexes) keep the 1-based numbering of the routine's description.
 */
#ifndef GRIDMORPH_GRIDMORPH_H
#define GRIDMORPH_GRIDMORPH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GM_EXPORT __attribute__((visibility("default")))

/* Text tests and keywords, text editing, numbers, paths, messages, file units, exit,
 * control-file lines, CSV values, planar geometry: declared below, one block per area. */

#ifdef __cplusplus
}
#endif

#endif /* GRIDMORPH_GRIDMORPH_H */
