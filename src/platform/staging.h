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
// The same for an output whose key is known (follow): the temporary file of the output staged
// under key, else mapped.
std::string diskPathOf(const std::string& key, const std::string& mapped);
// The status of the file the name reaches (through diskPath), when it is a regular file.
bool regularFileStatus(const std::string& mapped, struct stat& st);

// Whether an output is being written under the key.
bool isStaged(const std::string& key);

// Whether the output under the key is a member of a set written in place, not yet closed cleanly.
bool isWrittenInPlace(const std::string& key);

// An output mapped opened for writing: its key (the full path, formed here once and kept by the
// caller for every later step of the output: its disk path, its end) when it is followed, that
// is staged or a member of a set written in place; empty when it is neither. With mayStage, an
// output not yet being written starts to be written under a temporary name (stage). False, with
// err, when the name cannot be resolved to a full path (nothing is then opened); memory that
// runs out throws std::bad_alloc.
bool follow(const std::string& mapped, bool mayStage, std::string& key, int& err);

// Starts writing the output mapped (its key: fullPath) under a temporary name, unless it is being
// written already. Nothing is staged (the output is written in place) when the name is no
// regular file, cannot be written, or its folder takes no new file; in the last case, a member
// of a set is followed until it is closed cleanly, and the set's WARNING is printed, once the
// set's first such member is locked (outputs.h; past the wait limit, a file failure). An output
// staged while a set takes members joins it.
void stage(const std::string& mapped, const std::string& key);

// The last connection to the output under key was closed, cleanly (ok) or not. A clean output
// alone takes its name now; one of a set waits for the rest of its set. A failed one is removed
// with every other member of its set. False when a rename failed (the system's reason in why)
// or a lock on the set's names was not had in time (whole: why is the whole message, "Could not
// put grid "res" in place (...)."); nothing of the set then took its name. True when nothing is
// staged under key.
bool finish(const std::string& key, bool ok, std::string& why, bool& whole);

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
// temporary file. No output changes after it. False, with nothing removed and the lock given
// back, when the run has begun its own end (endRunOnItsOwn): the signal then ends nothing.
bool removeAllAndStop();
// The same in a signal handler on the run's own thread (where no thread takes the signals): no
// lock waited for beyond a moment, no memory.
bool removeAllInHandler();

}  // namespace gm::platform::staging
