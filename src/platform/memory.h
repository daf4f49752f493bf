// Large blocks of memory from the system, for grid storage.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gm::core {

// A fresh block of `bytes` zero bytes, or nullptr when the system refuses it. Small blocks come
// from calloc (`mapped` 0); blocks of 4 MB or more are mapped straight from the system, aligned
// to 2 MB so that the kernel can back them with huge pages, and marked for huge pages where the
// kernel gives them without stalling the first write to compact memory (`mapped` is then the
// length of the mapping). Pages are touched only when written.
void* acquireZeroedBlock(std::size_t bytes, std::size_t& mapped);
// Gives back a block of acquireZeroedBlock.
void releaseBlock(void* block, std::size_t mapped) noexcept;

// Physical memory plus swap, or less when the process has a lower address-space or data limit.
std::int64_t memoryLimitBytes();

}  // namespace gm::core
