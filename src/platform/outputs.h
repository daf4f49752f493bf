// Outputs written under a temporary name and put in place once complete, alone or with the other
// files of their grid or layer (defined in staging.cpp).
//
// A file opened to be replaced or created (FileUnit::open, files.h) is written as
// ".<name>.gm-tmp-<process id>-<n>" in its own folder and renamed over its name when its last
// connection is closed, so an output's name only ever holds a complete file. The temporary file
// takes the mode, owner and group of the file it replaces (the owner and group where the system
// permits; the group alone where only it may be kept, as for another member of the group). Opens that keep an
// existing file (append, shared) write in place, or continue the temporary file of an output still being
// written. Until then every lookup in files.h (fileExists, fileIdentity, fileSize, resolveExistingPath, open)
// reaches the file being written under the output's name. A name that is no regular file (a device), or that
// cannot be written, is written in place; so is an existing file whose folder takes no new file.
#pragma once

#include <string>
#include <string_view>

namespace gm::platform {

// The end of a run by a signal (signals.h) for the program (runProgram, before any other thread
// is started): every file still being written is removed, and nothing is put in place after it.
// Throws std::bad_alloc where the stack of the thread that takes the signals cannot be mapped.
void removeOutputsOnSignals();
// The run ends now on its own, with the status it has (the last step of every end): true, and a
// signal that comes from now on ends nothing (no signal line); false when a signal has come
// already, and the caller must wait for it to end the process (awaitEndBySignal, signals.h): a
// run that has taken a signal ends by it, never also with a status of its own.
bool endRunOnItsOwn();

// For files written outside the FileUnits (netCDF): stageOutput(name) gives the path to create
// the file under and the key that follows it (empty when the file is written in place); an
// ERROR naming the file (reportFileFailure) when the name cannot be resolved.
// commitOutput(file) renames it over its name once the file is complete (true when nothing was
// staged; false with the reason in error when the rename failed, and the file written is then
// removed). discardOutput(file) removes the file being written (an output that failed).
struct StagedFile {
    std::string path;  // the path to write
    std::string key;   // the output's key in the staging (empty: written in place)
};
StagedFile stageOutput(std::string_view name);
// Calls create(context), which makes the file of a staged output under its path, as a library
// does by the name alone; returns what create returns. The outputs are held meanwhile, so that
// the clean-up after a signal, which waits for them, removes the file made: once removed it
// cannot come back in the moment before the process ends.
int createStagedHeld(int (*create)(void*), void* context);
bool commitOutput(const StagedFile& file, std::string* error = nullptr);
void discardOutput(const StagedFile& file);
// The name (as the program gave it) of an output still being written under a temporary name,
// the earliest staged; empty when there is none. At the normal end of a run, once every file is
// closed, there is none: one left means the run failed.
std::string unfinishedOutput();
// Removes every file still being written and forgets them (the error ends of the run).
// Connections still open on them stay usable; closing them later leaves nothing behind.
void discardStagedOutputs();

// Files that make one whole (a grid: .hdr, .flt and .prj; a layer: .mif and .mid, or .shp,
// .shx, .dbf, .prj and .cpg) take their names together, so that no failure leaves a whole made of
// files of two runs. The outputs staged while an OutputSet takes members (from its creation to
// seal(), the innermost set when several do) are its members: a member closed cleanly keeps
// its temporary name until the set is sealed and every member is closed, then all are put in
// place at once (see commit below); a member that fails takes every other member with it, and
// the earlier files under their names stay as they were. A set dropped without seal() (its
// writer ended early) is removed. seal() puts the set in place when every member is closed
// already; a rename that fails there is a file failure (reportFileFailure), with nothing of the
// set renamed.
//
// The commit: the members are renamed in one order (names that are new first, so that a folder
// that takes no new name fails before any earlier file is replaced, then the earlier files the
// set takes away (removeWithOutputSet), then in the order they were staged). Each earlier file but
// the last to be replaced is kept until the last rename is done, as a second link where the file
// system makes one, else renamed aside; a file taken away is renamed aside and goes once the set
// is in place. A step that fails puts every earlier file back and removes the new ones. Every
// name the commit needs is made before its first rename. While the members are renamed, their
// names are locked (those taken away too), each through a lock file of its own beside it
// (".<name>.gm-lock", namelocks.h), so that two runs on one machine writing the same names put
// in one whole set after the other, runs writing other names never wait for each other, and no
// lock that another program takes holds a run up. A run kept from a lock (by another run, or by
// anything else at the lock file's path) waits asleep, woken when the lock is let go
// (namelocks.h), and for more than a second says so in one line; after a minute its commit fails
// (a file failure, "Could not put grid "res" in place (...)", that says what stood in the way,
// nothing of the set renamed). A lock file that cannot be had for a reason no wait mends (a full
// disk, a read-only file system) is not waited for: a WARNING says so and the set is put in place
// without that lock; so, without a word, on a file system that offers no locks.
//
// A member whose folder takes no new file is written in place: one WARNING names the set and the
// folder, on a line of its own once the console line open at the first such member's open ends, and a file
// failure (reportFileFailure) names the members written in place until they are all closed cleanly, as now
// incomplete. That first member is locked itself before it is emptied (FileLock, namelocks.h), until the
// set is sealed and those members are all closed cleanly, so that runs writing the same set in place write
// it one after the other: another run's lock is waited for as the names of a commit are (the same line,
// limit and file failure, "Could not put grid "res" in place (...)", with the earlier files as they were),
// and a signal that comes meanwhile leaves them so. Where no lock can be had for it, the WARNING says that a
// run writing the set at the same moment could mix its files with these.
class OutputSet {
public:
    // kind and name name the set in messages: "grid" and "res", "layer" and "pts.mif".
    OutputSet(std::string_view kind, std::string_view name);
    ~OutputSet();
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;
    void seal();

private:
    int id_ = 0;
    bool sealed_ = false;
};

// An earlier file under a name the set taking members no longer has (a shapefile set's .cpg when
// the new set declares no character set): taken away as a step of the set's commit (above), so
// that a commit that fails, or a signal that comes before it, leaves it with the rest of the
// earlier set; a step that fails fails the commit ("Could not remove file "l.cpg" (...)."). Where
// the set is written in place, or no set takes members, the file is removed at once: false, with
// the system's reason in why, when that fails.
bool removeWithOutputSet(std::string_view name, std::string& why);

}  // namespace gm::platform
