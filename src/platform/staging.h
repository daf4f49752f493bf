// Outputs written under a temporary name: the part of staging.cpp that the file layer uses
// (outputs.h describes the behaviour), the end of a run by a signal (removeAllAndStop), and the
// fault seam of the commit for the tests (its locks: namelocks.h). Names are osPath names,
// keys their full paths (fullPath).
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>

namespace gm::platform::staging {

// The path the file system is asked for: the temporary file while the output is written.
std::string diskPath(const std::string& mapped);
// The status of the file the name reaches (through diskPath), when it is a regular file.
bool regularFileStatus(const std::string& mapped, struct stat& st);

// Whether an output is being written under the key.
bool isStaged(const std::string& key);

// Whether the output under the key is a member of a set written in place, not yet closed cleanly.
bool isWrittenInPlace(const std::string& key);

// Starts writing the output mapped under a temporary name, unless it is being written already.
// Nothing is staged (the output is written in place) when the name is no regular file, cannot
// be written, or its folder takes no new file; in the last case, a member of a set is followed
// until it is closed cleanly, and the set's WARNING is printed. An output staged while a set
// takes members joins it.
void stage(const std::string& mapped);

// The last connection to the output under key was closed, cleanly (ok) or not. A clean output
// alone takes its name now; one of a set waits for the rest of its set. A failed one is removed
// with every other member of its set. False, with the reason in why, when a rename failed or
// a lock on its names was not had in time (nothing of the set then took its name). True when
// nothing is staged under key.
bool finish(const std::string& key, bool ok, std::string& why);

// What a file failure adds to its message: the members of sets written in place that are not
// all closed cleanly yet, as now incomplete. Empty when there are none.
std::string inPlaceNote();

// Test seam: called before each link and rename that the commit of outputs makes (the hook may
// wait); a non-zero result fails the call with that errno, without making it. Empty: none.
enum class CommitCall { Link, Rename };
using CommitHook = std::function<int(CommitCall call, const std::string& from, const std::string& to)>;
void setCommitHook(CommitHook hook);

// For the end of the process by a signal: takes the lock over the outputs for good (a set being
// put in place is put in place first, a file being created is created first) and removes every
// temporary file. No output changes after it.
void removeAllAndStop();

}  // namespace gm::platform::staging
