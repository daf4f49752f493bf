/*
 * Each grid gets one bit per cell recording that the cell holds a value equal to its NODATA
 * marker. The bit block is made lazily on the first note, published through an atomic pointer, and
 * filled by atomic OR from any thread. OutputCells wraps a CellRun's span with its grid, start
 * offset, marker and, when taken further, the grid's note words. anew clears the run's bits before
 * forming, and further keeps them readable through held_. noteCell and noteFlagged turn run
 * positions into grid cells by adding first_.
 */
#include "grids/valuenotes.h"

#include <memory>
#include <mutex>
#include <new>

#include "geometry/regionwalk.h"
#include "platform/memory.h"

namespace gm::grids {

namespace {
// Taken by the first note of a grid while its notes are made (once a grid: one for all).
std::mutex notesMaking;

// Whether any bit of `mask` is set in *word, and if so clears them.
void clearBits(std::uint64_t* word, std::uint64_t mask) {
    // A word without any of the bits is only read, never written, so a page that no note touched
    // stays unwritten.
    if ((__atomic_load_n(word, __ATOMIC_RELAXED) & mask) != 0)
        __atomic_fetch_and(word, ~mask, __ATOMIC_RELAXED);
}
}  // namespace

ValueNotes::~ValueNotes() {
    if (words_ != nullptr) platform::releaseBlock(words_, mapped_);
}

ValueNotes* ValueNotes::make(std::int64_t cells) {
    // This rounds up to whole 64-bit words: 100 cells give 2 words, 64 give 1 and 0 give 0.
    const std::int64_t n = (cells + 63) / 64;
    MemoryClaim room;
    // A failed claim throws before anything is allocated.
    if (room.add(std::uint64_t(n), sizeof(std::uint64_t)) != 0) throw std::bad_alloc();
    std::unique_ptr<ValueNotes> notes(new ValueNotes);
    // Untouched zero pages, as a grid's: a few notes cost a few pages.
    std::size_t mapped = 0;
    auto* w = static_cast<std::uint64_t*>(
        platform::acquireZeroedBlock(std::size_t(n) * sizeof(std::uint64_t), mapped));
    if (w == nullptr) throw std::bad_alloc();
    notes->words_ = w;
    notes->nwords_ = n;
    notes->mapped_ = mapped;
    // The claim moves into the notes and is held for as long as they live.
    notes->claim_.absorb(room);
    return notes.release();
}

void Grid::note(int64_t cell) {
    if (cell < 0 || cell >= size()) geometry::detail::geometryMisuse("Grid::note");
    // This is the fast path: once the pointer is published, no lock is taken.
    ValueNotes* notes = __atomic_load_n(&notes_, __ATOMIC_ACQUIRE);
    if (notes == nullptr) {
        const std::lock_guard<std::mutex> lock(notesMaking);
        // A second check under the lock, since another thread may have made and published the
        // notes while this one waited.
        notes = __atomic_load_n(&notes_, __ATOMIC_ACQUIRE);
        if (notes == nullptr) {
            notes = ValueNotes::make(size());
            // The release store publishes words_, nwords_ and mapped_ to threads that load the
            // pointer with acquire.
            __atomic_store_n(&notes_, notes, __ATOMIC_RELEASE);
        }
    }
    // Cell 70 maps to word 1, bit 6.
    __atomic_fetch_or(notes->words_ + (cell >> 6), std::uint64_t(1) << (cell & 63), __ATOMIC_RELAXED);
}

void Grid::forgetNotes() noexcept { delete __atomic_exchange_n(&notes_, nullptr, __ATOMIC_ACQ_REL); }

void Grid::forgetNotes(int64_t first, int64_t count) noexcept {
    ValueNotes* notes = __atomic_load_n(&notes_, __ATOMIC_ACQUIRE);
    if (notes == nullptr || count <= 0) return;
    // A range covering the whole grid drops the block instead of clearing it.
    if (first == 0 && count >= size()) {
        forgetNotes();
        return;
    }
    // The bits of cells first .. last: the words at either end in part (their other bits may be
    // noted by another run meanwhile), those between whole; a word without a note is not touched.
    std::uint64_t* w = notes->words_;
    const int64_t last = first + count - 1;
    const int64_t w0 = first >> 6;
    const int64_t w1 = last >> 6;
    // For first = 3 and count = 70, last is 72, w0 is 0 and w1 is 1; fromFirst covers bits 3..63
    // of word 0 and toLast covers bits 0..8 of word 1.
    const std::uint64_t fromFirst = ~std::uint64_t(0) << (first & 63);
    const std::uint64_t toLast = ~std::uint64_t(0) >> (63 - (last & 63));
    if (w0 == w1) {
        clearBits(w + w0, fromFirst & toLast);
        return;
    }
    clearBits(w + w0, fromFirst);
    for (int64_t k = w0 + 1; k < w1; ++k)
        if (__atomic_load_n(w + k, __ATOMIC_RELAXED) != 0) __atomic_store_n(w + k, 0, __ATOMIC_RELAXED);
    clearBits(w + w1, toLast);
}

void Grid::copyNotes(const Grid& other) {
    const ValueNotes* from = other.notes();
    if (from == nullptr) return;
    ValueNotes* to = ValueNotes::make(size());
    // Copying is bounded by both word counts when the grids differ in size, and zero words are
    // skipped so their pages stay unwritten.
    for (int64_t k = 0; k < from->nwords_ && k < to->nwords_; ++k)
        if (from->words_[k] != 0) to->words_[k] = from->words_[k];
    // The earlier notes are deleted only after the new ones are published.
    delete __atomic_exchange_n(&notes_, to, __ATOMIC_ACQ_REL);
}

CellRun::CellRun(Grid& grid) : grid_(&grid), cells_(grid.data(), std::size_t(grid.size())) {}

CellRun::CellRun(Grid& grid, std::int64_t first, std::int64_t count) : grid_(&grid), first_(first) {
    // Comparing count with size minus first avoids overflowing first + count.
    if (first < 0 || count < 0 || first > grid.size() || count > grid.size() - first)
        geometry::detail::geometryMisuse("CellRun");
    cells_ = std::span<float>(grid.data() + first, std::size_t(count));
}

OutputCells::OutputCells(const CellRun& run, float marker, const std::uint64_t* held)
    : grid_(run.grid_),
      cells_(run.cells_.data()),
      size_(run.cells_.size()),
      first_(run.first_),
      marker_(marker),
      held_(held) {}

OutputCells OutputCells::anew(const CellRun& run, float marker) {
    if (run.grid_ != nullptr) run.grid_->forgetNotes(run.first_, std::int64_t(run.cells_.size()));
    return OutputCells(run, marker, nullptr);
}

OutputCells OutputCells::further(const CellRun& run, float marker) {
    const ValueNotes* notes = run.grid_ != nullptr ? run.grid_->notes() : nullptr;
    // If the grid has no notes, held_ is null, so noted() and anyNoted() are both false.
    return OutputCells(run, marker, notes != nullptr ? notes->words_ : nullptr);
}

OutputCells OutputCells::part(std::size_t from, std::size_t count) const {
    if (from > size_ || count > size_ - from) geometry::detail::geometryMisuse("OutputCells");
    OutputCells p = *this;
    p.cells_ += from;
    p.size_ = count;
    // first_ moves with cells_, so noteCell still reaches the right grid cell.
    p.first_ += std::int64_t(from);
    return p;
}

void OutputCells::sizesDiffer() { geometry::detail::geometryMisuse("OutputCells"); }

void OutputCells::noteCell(std::size_t c) const { grid_->note(first_ + std::int64_t(c)); }

void OutputCells::noteFlagged(std::size_t start, const unsigned char* flags, std::size_t m,
                              unsigned bit) const {
    if (grid_ == nullptr) return;
    // `bit` selects the output: formBoth passes 1 for the first and 2 for the second.
    for (std::size_t c = 0; c < m; ++c)
        if ((flags[c] & bit) != 0) grid_->note(first_ + std::int64_t(start + c));
}

}  // namespace gm::grids
