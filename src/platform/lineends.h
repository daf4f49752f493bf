// The line ends of the text files the program reads: a line feed (LF), a run of carriage returns
// that ends in a line feed (CRLF, and CR CR LF as a CRLF text written again through a text-mode
// stream has it: one line end), or a carriage return that no line feed follows after CRs (CR, the
// line end of old Mac files: each such CR ends a line, so two of them between lines hold an empty
// line). And the byte-order marks: the UTF-8 mark that may begin a text or, in texts joined from
// files that each began with it, a line; the UTF-16 marks of a text saved as "Unicode".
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

// Whether a text begins with a UTF-16 byte-order mark (FF FE little-endian, FE FF big-endian): a
// text saved as "Unicode" (Notepad) or "Unicode text" (Excel), a zero byte beside every letter.
inline bool startsWithUtf16Mark(std::string_view text) {
    return text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF");
}

// A line without the byte-order marks it begins with (files joined from texts that each began with
// the mark hold one at a line's start; a mark written twice, two).
inline std::string_view withoutMarksAtStart(std::string_view line) {
    while (line.size() >= kByteOrderMark.size() && line[0] == kByteOrderMark[0] &&
           line.starts_with(kByteOrderMark))
        line.remove_prefix(kByteOrderMark.size());
    return line;
}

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

namespace detail {

// lineFeedsForLoneReturns; with Marks, the first byte that may begin a byte-order mark (EF) goes
// to firstMark, found in the same pass at the cost of one more comparison in sixteen bytes.
template <bool Marks>
inline char* lineFeedsForLoneReturns(char* b, char* e, bool final, char*& firstMark) {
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
        const __m128i crs = _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'));
        unsigned returns = 0;
        if constexpr (Marks) {
            const unsigned any = unsigned(
                _mm_movemask_epi8(_mm_or_si128(crs, _mm_cmpeq_epi8(v, _mm_set1_epi8(kByteOrderMark[0])))));
            if (any == 0) {
                p += 16;
                continue;
            }
            returns = unsigned(_mm_movemask_epi8(crs));
            if (firstMark == nullptr && (any & ~returns) != 0) firstMark = p + __builtin_ctz(any & ~returns);
        } else {
            returns = unsigned(_mm_movemask_epi8(crs));
        }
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
            if constexpr (Marks) {
                if (firstMark == nullptr && *p == kByteOrderMark[0]) firstMark = p;
            }
            ++p;
            continue;
        }
        char* const after = run(p);
        if (after == nullptr) return p;
        p = after;
    }
    return e;
}

}  // namespace detail

// Makes each CR that ends a line of its own in [b, e) a LF, so that a reader that ends its lines at
// LFs reads them line by line; the CRs of a run that ends in a LF stay as they are (blanks before
// the line end, as the CR of a CRLF has always been). Whether a run of CRs that reaches e ends in
// a LF shows only in the bytes after it: with `final` (no text follows) it does not, else it is
// left as it is and the end returned stops before it, for the caller to pass on again, from its
// first CR, with the text that follows. b must not be inside a run of CRs that began before it.
// Returns the end of the text that is decided.
inline char* lineFeedsForLoneReturns(char* b, char* e, bool final) {
    char* unused = nullptr;
    return detail::lineFeedsForLoneReturns<false>(b, e, final, unused);
}

// Makes each byte-order mark at a line's start in [b, e) three blanks, so that a reader of items
// passes it over as the file unit passes over the one before a text: a mark at b when `lineStart`
// (b begins a line), after a LF, or after such a mark (several in a row). Call it after
// lineFeedsForLoneReturns, whose LFs end the lines alone. A mark that e cuts waits unless `final`:
// the end returned stops before it, for the caller to pass on again with the text that follows.
// On return `lineStart` tells whether the end returned begins a line. Returns the end of the text
// that is decided. Marks are rare, so the bytes are looked through for their first byte only.
inline char* blanksForMarksAtLineStarts(char* b, char* e, bool& lineStart, bool final) {
    const char first = kByteOrderMark[0];
    char* afterMarks = lineStart ? b : nullptr;  // the end of the last marks blanked (or b)
    for (char* p = b; p < e;) {
        char* const m = static_cast<char*>(std::memchr(p, first, std::size_t(e - p)));
        if (m == nullptr) break;
        p = m + 1;
        if (!(m == afterMarks || (m > b && m[-1] == '\n'))) continue;
        const std::size_t there = std::size_t(e - m);
        if (there < kByteOrderMark.size()) {
            if (!final && kByteOrderMark.starts_with(std::string_view(m, there))) {
                lineStart = true;
                return m;
            }
            break;
        }
        if (std::string_view(m, kByteOrderMark.size()) != kByteOrderMark) continue;
        std::memset(m, ' ', kByteOrderMark.size());
        afterMarks = p = m + kByteOrderMark.size();
    }
    lineStart = e == afterMarks || (e > b && e[-1] == '\n');
    return e;
}

// The lines of [b, e) made ready for a reader of blocks: each CR that ends a line alone a LF
// (lineFeedsForLoneReturns) and each byte-order mark at a line's start blanks
// (blanksForMarksAtLineStarts), in one pass over the bytes (marks are looked for from the first
// byte that may begin one). `lineStart` and the end returned as there: what is not decided (CRs, a
// mark cut by e) waits for the caller to pass it on again, with the state left in `lineStart`.
inline char* linesReadyForBlocks(char* b, char* e, bool& lineStart, bool final) {
    char* first = nullptr;
    char* const decided = detail::lineFeedsForLoneReturns<true>(b, e, final, first);
    if (first == nullptr || first >= decided) {
        lineStart = decided == b ? lineStart : decided[-1] == '\n';
        return decided;
    }
    bool atStart = first == b ? lineStart : first[-1] == '\n';
    char* const ready = blanksForMarksAtLineStarts(first, decided, atStart, final);
    lineStart = atStart;
    return ready;
}

}  // namespace gm::platform
