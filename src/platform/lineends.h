// The line ends of the text files the program reads: a line feed (LF), a run of carriage returns
// that ends in a line feed (CRLF, and CR CR LF as a CRLF text written again through a text-mode
// stream has it: one line end), or a carriage return that no line feed follows after CRs (CR, the
// line end of old Mac files: each such CR ends a line, so two of them between lines hold an empty
// line). And the UTF-8 byte-order mark that may begin a text.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gm::platform {

// The UTF-8 byte-order mark (EF BB BF), which Windows editors and spreadsheets put before a text.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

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

// The end of the run of CRs that begins at p (the first byte at or after p that is no CR), at
// most e.
inline const char* endOfReturns(const char* p, const char* e) {
    while (p < e && *p == '\r') ++p;
    return p;
}

// Makes each CR that ends a line of its own in [b, e) a LF, so that a reader that ends its lines at
// LFs reads them line by line; the CRs of a run that ends in a LF stay as they are (blanks before
// the line end, as the CR of a CRLF has always been). Whether a run of CRs that reaches e ends in
// a LF shows only in the bytes after it: with `final` (no text follows) it does not, else it is
// left as it is and the end returned stops before it, for the caller to pass on again, from its
// first CR, with the text that follows. b must not be inside a run of CRs that began before it.
// Returns the end of the text that is decided.
inline char* lineFeedsForLoneReturns(char* b, char* e, bool final) {
    // The run of CRs at r, decided (made LFs where no LF ends it): the byte after it, or nullptr
    // when it reaches e undecided.
    auto run = [e, final](char* r) -> char* {
        char* const q = const_cast<char*>(endOfReturns(r, e));
        if (q == e && !final) return nullptr;
        if (q == e || *q != '\n') std::memset(r, '\n', std::size_t(q - r));
        return q;
    };
    char* p = b;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a CR followed by a byte that is neither a LF nor a CR ends a line
    // alone; one followed by a CR is decided with its run.
    while (e - p > 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned returns = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
        if (returns == 0) {
            p += 16;
            continue;
        }
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const unsigned feedNext = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(next, _mm_set1_epi8('\n'))));
        const unsigned returnNext = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(next, _mm_set1_epi8('\r'))));
        const unsigned runs = returns & returnNext;
        // Up to the first run of two CRs or more (the whole block when there is none).
        const unsigned before = runs == 0 ? 0xFFFFu : (1u << __builtin_ctz(runs)) - 1u;
        for (unsigned lone = returns & ~feedNext & ~returnNext & before; lone != 0; lone &= lone - 1)
            p[__builtin_ctz(lone)] = '\n';
        if (runs == 0) {
            p += 16;
            continue;
        }
        char* const r = p + __builtin_ctz(runs);
        char* const after = run(r);
        if (after == nullptr) return r;
        p = after;
    }
#endif
    while (p < e) {
        if (*p != '\r') {
            ++p;
            continue;
        }
        char* const after = run(p);
        if (after == nullptr) return p;
        p = after;
    }
    return e;
}

}  // namespace gm::platform
