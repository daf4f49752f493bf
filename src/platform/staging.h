// Outputs written under a temporary name: the part of the file layer that keeps them (files.h
// describes the behaviour). Used by files.cpp, and by the end of a run by a signal
// (removeAllAndStop); names are osPath names, keys their full paths (fullPath).
#pragma once

#include <string>

namespace gm::platform::staging {

// The path the file system is asked for: the temporary file while the output is written.
std::string diskPath(const std::string& mapped);

// Whether an output is being written under the key.
bool isStaged(const std::string& key);

// Starts writing the output mapped under a temporary name, unless it is being written already.
// Nothing is staged (the output is written in place) when the name is no regular file, cannot
// be written, or its folder takes no new file. An output staged while a set takes members joins
// it.
void stage(const std::string& mapped);

// The last connection to the output under key was closed, cleanly (ok) or not. A clean output
// alone takes its name now; one of a set waits for the rest of its set. A failed one is removed
// with every other member of its set. False, with err, when a rename failed (nothing of the set
// then took its name). True when nothing is staged under key.
bool finish(const std::string& key, bool ok, int& err);

// For the end of the process by a signal: takes the lock over the outputs for good (a set being
// put in place is put in place first, a file being created is created first) and removes every
// temporary file. No output changes after it.
void removeAllAndStop();

}  // namespace gm::platform::staging
