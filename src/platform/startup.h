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

}  // namespace gm::platform
