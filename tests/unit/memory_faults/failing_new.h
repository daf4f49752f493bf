// The allocations of the memory_faults program: every operator new of it goes through the
// replacement in failing_new.cpp, which fails the n-th allocation of the calling thread counted
// from arming (allocationsLeft = n) and notes that one failed.
#pragma once

namespace gmtest {

// The allocations of this thread still to go before one fails (0: none fails); whether one did.
extern thread_local long allocationsLeft;
extern thread_local bool ranOut;

}  // namespace gmtest
