// Internal to the geometry routines: the parts of a region and the sides of each part, shared
// by the point-in-region test (geometry.cpp) and the grid fills (gridcells.cpp), and their
// fatal stops.
#pragma once

#include <span>
#include <string_view>

namespace gm::geometry::detail {

// The sides of one part, entries start..end (1-based): side i -> i + 1 for first <= i <= last,
// then, when closing is set, the side end -> start.
struct RingSides {
    int start;
    int end;
    int first;
    int last;
    bool closing;
};

// A part laid out as its corners followed by its first and second corner again walks the m
// sides between entries start + 1 and end. Any other part (a ring closed by its first corner
// alone, or not closed) walks every side between consecutive entries and is closed from its
// last entry back to its first; a zero-length closing side is harmless, being horizontal.
template <class T>
RingSides ringSides(const T* x, const T* y, int start, int end) {
    const bool laidOut = end - start >= 3 && x[end - 2] == x[start - 1] && y[end - 2] == y[start - 1] &&
                         x[end - 1] == x[start] && y[end - 1] == y[start];
    if (laidOut) return {start, end, start + 1, end - 1, false};
    return {start, end, start, end - 1, true};
}

// Calls onPart(start, end) for each part of a region of n entries that has at least 3
// entries, in order. Part k starts two entries after the end of part k - 1 (at 1 for the
// first) and ends one entry after partEnds[k - 1] when that lies between start + 1 and n - 1;
// otherwise it runs to entry n (so a part end of 1 makes the rest one part). Returns false,
// having visited the parts before, when the last declared part ends while at least
// minRemaining entries follow it. nParts < 1 is taken as one part running to entry n.
template <class OnPart>
bool forEachPart(int n, std::span<const int> partEnds, int nParts, int minRemaining, OnPart&& onPart) {
    int start = 1;
    int k = 1;
    while (start + 2 <= n) {
        const int pe = (nParts >= 1 && k <= nParts) ? partEnds[k - 1] : 0;
        if (pe < start + 1 || pe > n - 1) {
            onPart(start, n);
            return true;
        }
        onPart(start, pe + 1);
        ++k;
        start = pe + 2;
        if (k > nParts) return n - (pe + 1) < minRemaining;
    }
    return true;
}

// Ends the run with `line`: after an empty line (or ending the open console line) when
// blankLine is set, else on a line of its own (ending an open console line first).
[[noreturn]] void geometryStop(std::string_view line, bool blankLine = true);
// "Should not be here [tag] - please contact <address>." and the fatal exit: a caller handed
// arrays shorter than the counts it gave.
[[noreturn]] void geometryMisuse(std::string_view tag);
// Ends the run with a clear error when a cell size is not a positive number.
void checkCellSize(double size, std::string_view routine);
// Ends the run when n exceeds the length of an array it counts, or nParts that of the part
// ends (tag names the routine).
void checkRegionArgs(std::size_t xLen, std::size_t yLen, int n, std::size_t partEndsLen, int nParts,
                     std::string_view tag);

}  // namespace gm::geometry::detail
