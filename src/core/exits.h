// Ends and pauses of a run: the fatal exit EXITS, the pause PAUSERUN, the save-date check of a
// MIF/MID layer against its MapInfo table, and the normal end.
//
// Exit status: 0 for a normal end, 1 for every error end (EXITS, stops, immediate ends).
// A pause returns when standard input is at its end, so no run waits on a closed input.
//
// Tests: setExitThrows(true) turns every end of this file into a thrown FatalExit (after the
// files are closed and the messages and pauses printed), so fatal paths can be checked in one
// process:
//     setExitThrows(true);
//     EXPECT_THROW(CHECKGRIDSMATCH(...), FatalExit);
#pragma once

#include <functional>
#include <string_view>

namespace gm::core {

// Thrown instead of ending the process while setExitThrows(true) is in force.
struct FatalExit {
    int status;
};
void setExitThrows(bool on);
bool exitThrows();

// Files that live outside the unit pool (netCDF files) register a closer, so that every end of
// the run (EXITS, stopRun, finishRun) closes them too: each registered closer is called once, the
// latest first, before the units are closed. A closer returns false when its file could not be
// closed (it prints its own line); finishRun then ends with status 1. Returns a handle for
// removeExitCloser, which the owner calls once it has closed the file itself.
int addExitCloser(std::function<bool()> closer);
void removeExitCloser(int handle);

// Once the libraries may not be called again (platform::librariesMayNotBeCalledAgain: memory gone
// for good, or a library failed on a file it holds), every end of the run closes our files and
// flushes the console as always, then ends the process without the libraries' clean-up.

// Every end with status 1 (EXITS, stopRun, finishRun(1)) first removes the outputs still being
// written under a temporary name (outputs.h), so their names keep what they held before.

// The fatal exit: closes every open unit (reserved units, then the pool), ends the open console
// line or writes an empty line, pauses with "Press Enter to Close" and ends the run, status 1.
[[noreturn]] void EXITS();

// Ends the open console line or writes an empty line, then pauses with "Press Enter to Continue".
void PAUSERUN();

// The console pause: writes text (the line stays open) and waits for a line of input. Returns at
// once, with false, when standard input is at its end; true when a line was read.
bool consolePause(std::string_view text);

// Compares the save dates of a MID file and its MapInfo table (see the MIF/MID reader). Returns
// true when the caller may go on, false when it must reopen the files and check again.
bool CHECKMISAVEDATE(std::string_view dataName, std::string_view tableName, int& firstUnit, int& secondUnit,
                     bool asError, int logUnit);

// Stops the run at once with status 1 after printing message as a line (when not empty):
// buffered files are written out and closed, no pause. For "stop the run" ends.
[[noreturn]] void stopRun(std::string_view message);

// Normal end of the run: open units are written out and closed (with status 1 the outputs still
// open are removed first), the console is flushed, and the process ends with status (0 unless
// the caller says otherwise). Does not pause.
[[noreturn]] void finishRun(int status = 0);

// The support address named in the messages of internal failures ("Should not be here ...").
std::string_view supportContact();

// A failed file write or close found by the file layer: prints, after a line break, the line
// "ERROR - " followed by message, then ends through EXITS.
[[noreturn]] void fileFailure(std::string_view message);

}  // namespace gm::core
