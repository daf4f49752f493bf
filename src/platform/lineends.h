// The line ends of the text files the program reads: a line feed (LF), a carriage return and a
// line feed (CRLF, one line end), or a carriage return alone (CR, the line end of old Mac files).
#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gm::platform {

// The first LF or CR of the n bytes at p, or nullptr.
inline const char* findLineBreak(const char* p, std::size_t n) {
    const char* const e = p + n;
#if defined(__SSE2__)
    for (; e - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hits = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
        if (hits != 0) return p + __builtin_ctz(unsigned(hits));
    }
#endif
    for (; p < e; ++p)
        if (*p == '\n' || *p == '\r') return p;
    return nullptr;
}

// Makes each CR alone in [b, e) a LF, so that a reader that ends its lines at LFs reads a text
// whose lines end in CRs alone (or in a mix) line by line; a CRLF stays as it is (its CR a blank
// before the line end, as before). Whether a CR at e[-1] is alone shows only in the byte after
// it: with `final` (no text follows) it is, else it is left as it is and the end returned stops
// before it, for the caller to pass on again with the text that follows. Returns the end of the
// text that is decided.
inline char* lineFeedsForLoneReturns(char* b, char* e, bool final) {
    char* p = b;
#if defined(__SSE2__)
    // Sixteen bytes at a time, each CR against the byte after it as the text had it.
    for (; e - p > 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        unsigned lone = unsigned(_mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi8(next, _mm_set1_epi8('\n')),
                                                                    _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')))));
        for (; lone != 0; lone &= lone - 1) p[__builtin_ctz(lone)] = '\n';
    }
#endif
    for (; p < e; ++p) {
        if (*p != '\r') continue;
        if (p + 1 < e) {
            if (p[1] != '\n') *p = '\n';
        } else if (final) {
            *p = '\n';
        } else {
            return p;
        }
    }
    return e;
}

}  // namespace gm::platform
