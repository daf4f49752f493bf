// Large blocks of memory from the system, for grid storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gm::platform {

// A fresh block of `bytes` zero bytes, or nullptr when the system refuses it. Small blocks come
// from calloc (`mapped` 0); blocks of 4 MB or more are mapped straight from the system, aligned
// to 2 MB so that the kernel can back them with huge pages, and marked for huge pages where the
// kernel gives them without stalling the first write to compact memory (`mapped` is then the
// length of the mapping). Pages are touched only when written.
void* acquireZeroedBlock(std::size_t bytes, std::size_t& mapped);
// Gives back a block of acquireZeroedBlock.
void releaseBlock(void* block, std::size_t mapped) noexcept;

// Whether the process has memory to spare at the start of the run. Before main the C++ library
// sets memory aside (about 72 KB) for the exceptions thrown when memory runs out; a process
// started with next to no memory (a tight address-space limit) could not have it either, and
// then memory running out anywhere would end the process without the allocation error, as no
// exception could carry it. Asks for a block of that size once and gives it back (memoryAvailable):
// false when it is refused.
bool memoryToSpareAtStart();

// The libraries may not be called again: once the system has refused the run memory that the run
// could not do without (the allocation error, a failed memoryAvailable, a step of an end that ran
// out), or a library has failed on a file it holds (netCDF: once the end has closed it), no
// library routine is called again, and the run's end skips the libraries' own clean-up at the
// process's end (a library that meets memory gone in the middle of its own work may crash, where
// the program can end with its ERROR; HDF5's clean-up crashed over a file whose close had failed).
// Kept in static storage; noting and asking need no memory.
void noteLibrariesMayNotBeCalledAgain() noexcept;
bool librariesMayNotBeCalledAgain() noexcept;
// For tests: the libraries may be called again, as at the start.
void resetLibrariesMayBeCalled() noexcept;

// Whether a block of `bytes` can be had now: asked for and given back at once, so that a library
// about to be called finds at least that much (an address-space limit counts, as the request is
// the library's own kind). False when it cannot be had; the libraries then may not be called
// again.
bool memoryAvailable(std::size_t bytes) noexcept;

// The bytes of address space the process may still map under its address-space limit (the limit
// less the size of its mappings now); -1 when no limit is set or the size cannot be read.
std::int64_t addressSpaceLeft() noexcept;
// Under an address-space or data limit (RLIMIT_AS, RLIMIT_DATA: `ulimit -v`, `ulimit -d`): the bytes
// of address space the process maps now (mapped) and the bytes it may still map (left, the least
// over the limits set; the data limit counts the private writable mappings). False, with neither
// set, when no limit is set or the sizes cannot be read.
bool roomToMap(std::int64_t& mapped, std::int64_t& left) noexcept;

// Bytes the kernel holds free in blocks of a huge page (2 MB) or more, from the text of
// /proc/buddyinfo with pages of `pageBytes`; -1 when the text holds no counts that large.
std::int64_t freeHugeBlockBytes(std::string_view buddyinfo, std::size_t pageBytes);
// Whether a block of `length` bytes is marked for huge pages: always under the defrag policies
// "defer" and "never" (the kernel then hands out a huge page only when it has one); under the
// others only when the free huge-page blocks (freeHugeBytes, -1 when unknown) cover twice the
// length, so that no first write waits for the kernel to compact memory.
bool markForHugePages(std::string_view defrag, std::size_t length, std::int64_t freeHugeBytes);

// The most memory the process may use: the least of physical memory plus swap, the limit of its
// memory control group (cgroupMemoryLimitBytes) and its address-space and data limits.
std::int64_t memoryLimitBytes();

// The memory limit of the control group the process belongs to, as read under procRoot (the
// system's "/proc") and sysRoot ("/sys"): -1 when no limit is found. The group is named by
// procRoot/self/cgroup; the limit is the least over the group and the groups above it that
// set one, so a container that sees its own group as "/" finds its limit too. Version 1
// hierarchies (sysRoot/fs/cgroup/memory) give the lesser of memory.memsw.limit_in_bytes (memory
// and swap together, where swap is accounted) and memory.limit_in_bytes plus swapBytes; version 2
// (sysRoot/fs/cgroup, or its "unified" folder) gives memory.max plus the swap the group may
// use, memory.swap.max but at most swapBytes. "max", absent or unreadable files set no limit.
// Swap counts in full, so that nothing that fits is refused.
std::int64_t cgroupMemoryLimitBytes(std::string_view procRoot, std::string_view sysRoot,
                                    std::int64_t swapBytes);

}  // namespace gm::platform
