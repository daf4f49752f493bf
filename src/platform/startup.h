// The process of a run of the program, before anything else is opened in it.
#pragma once

namespace gm::platform {

// Gives each of the standard descriptors 0, 1 and 2 that the process was started without (a
// caller's ">&-") the null device, so that no file the run opens later takes its number: the
// console would otherwise write into an input or an output of the user's. Where the null
// device cannot be opened, a descriptor that takes no text stands in (the root folder, opened
// only as a path: writes to it fail and are dropped as on a console that is gone). Only the
// program calls it (runProgram, first).
void keepStandardDescriptorsTaken();

// The number of malloc arenas the program caps its allocator at, or 0 to leave it as it is: 1 when
// the process started under a finite address-space or data limit (RLIMIT_AS, RLIMIT_DATA: `ulimit
// -v`, a scheduler's h_vmem or vmem) and the user set no arena count of their own. Only the
// program's entry point asks, and acts on it (mallopt), before any thread starts; the library
// never changes the allocator of the program that loads it.
//
// Why 1: glibc gives a thread that first allocates, and finds no arena free, an arena of its own,
// each reserving 64 MB of address space (128 MB for a moment, to align it), which a limit counts
// though little of it is used. How many arenas there are, and when each is reserved, then depends
// on how the threads happen to meet, so the same run at the same limit would go through or run
// out by chance, and a higher limit could fail where a lower one went through. With the one main
// arena the address space the allocator takes follows from the run alone. Two or more would bring
// the chance back. The worker threads allocate next to nothing (their scratch is made by their
// caller, and glibc's per-thread cache serves small blocks without the arena's lock), so one arena
// costs them no measurable time (bench/README.md, "Runs under an address-space limit").
//
// A count the user set (MALLOC_ARENA_MAX, or glibc.malloc.arena_max in GLIBC_TUNABLES, which glibc
// reads before main) is theirs and stays, whatever the limit; a value glibc refuses counts as none.
// A memory control group's limit is no address-space limit: it counts memory used, not reserved.
int allocatorArenaCap();
// The same decision from its inputs: whether a limit is in force, and the two environment texts
// (nullptr when not set).
int allocatorArenaCapFor(bool limited, const char* arenaMax, const char* tunables);

}  // namespace gm::platform
