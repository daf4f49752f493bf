#include "core/exits.h"

#include <cstdlib>
#include <map>
#include <new>
#include <string>

#include "core/text.h"
#include "core/units.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/outputs.h"
#include "platform/signals.h"

namespace gm::core {

namespace {

struct ExitState {
    bool throws = false;   // tests: throw FatalExit instead of ending the process
    bool exiting = false;  // EXITS is closing the files
};
ExitState& exitState() {
    static ExitState state;
    return state;
}

struct ExitClosers {
    int next = 1;
    std::map<int, std::function<bool()>> closers;  // by handle, so in registration order
};
ExitClosers& exitClosers() {
    static ExitClosers c;
    return c;
}

// The allocation error, for memory that ran out in the end's own clean-up: written from
// storage of the program's own, as the console writes it, so that it needs no memory.
void sayMemoryRanOut() {
    platform::Console& con = platform::console();
    if (con.lineOpen()) con.newline();
    con.line("ERROR - Could not allocate enough memory (RAM).");
}

// A step of an end of the run (a closer, the pause, the last check). Memory may have run out for
// good by then: a step that cannot get it is cut short and the end goes on (its status then 1);
// the libraries may not be called again, nor their own clean-up at the process's end, which needs
// memory too. False when the step ran out.
template <class Step>
bool endStep(Step&& step) {
    try {
        step();
        return true;
    } catch (const std::bad_alloc&) {
        platform::noteLibrariesMayNotBeCalledAgain();
        return false;
    }
}

// Calls every registered closer once, the latest first; false when one of them failed. A
// closer that runs out of memory leaves its file to the library, marked failed (memory).
bool runExitClosers(bool& memory) {
    ExitClosers& c = exitClosers();
    bool allOk = true;
    while (!c.closers.empty()) {
        auto last = std::prev(c.closers.end());
        std::function<bool()> closer = std::move(last->second);
        c.closers.erase(last);  // before the call, so a failure inside it cannot call it again
        if (closer && !endStep([&] { allOk = closer() && allOk; })) memory = false;
    }
    return allOk;
}

// Every file still open is closed: the closers, then (with units) the units. False when a close
// failed or memory ran out, which is then said.
bool closeEverythingForEnd(bool units) {
    bool memory = true;
    bool ok = runExitClosers(memory);
    if (units) {
        bool unitsMemory = true;
        ok = closeAllUnitsForExit(&unitsMemory) && ok;
        memory = memory && unitsMemory;
    }
    if (!memory) sayMemoryRanOut();
    return ok && memory;
}

// Ends the process (or throws for tests) after the console is flushed. An open console line is
// ended so that the shell's prompt starts on a line of its own.
[[noreturn]] void endProcess(int status) {
    platform::Console& con = platform::console();
    if (con.lineOpen()) con.newline();
    con.flush();
    exitState().exiting = false;
    if (exitState().throws) throw FatalExit{status};
    // A signal that came first ends the run by itself, after its own clean-up.
    if (!platform::endRunOnItsOwn()) platform::awaitEndBySignal();
    // The libraries may not be called again, their exit handlers included: those would need memory
    // that has gone (a library's first use of its thread-local data on this thread, say, which has
    // the loader end the process for want of it after our own end), or run over a file the library
    // failed on. Our files are closed and the console written by now.
    if (platform::librariesMayNotBeCalledAgain()) std::_Exit(status);
    std::exit(status);
}

}  // namespace

int addExitCloser(std::function<bool()> closer) {
    ExitClosers& c = exitClosers();
    const int handle = c.next++;
    c.closers.emplace(handle, std::move(closer));
    return handle;
}

void removeExitCloser(int handle) { exitClosers().closers.erase(handle); }

void setExitThrows(bool on) { exitState().throws = on; }
bool exitThrows() { return exitState().throws; }

std::string_view supportContact() { return "support@gridmorph.org"; }

bool consolePause(std::string_view text) {
    platform::Console& con = platform::console();
    con.write(text);
    std::string reply;
    return con.readLine(reply);
}

void PAUSERUN() {
    // Message-box mode falls back to the console form.
    platform::console().newline();
    consolePause("Press Enter to Continue");
}

void EXITS() {
    ExitState& st = exitState();
    if (st.exiting) endProcess(1);  // a failure while closing for the exit: end at once
    st.exiting = true;
    // Outputs not yet complete go; the earlier files under their names stay as they were.
    platform::discardStagedOutputs();
    const RunSettings& settings = runSettingsAtEnd();
    closeEverythingForEnd(!settings.skipClosingAtExit);
    if (settings.pauseOnExit) {
        endStep([] {
            platform::console().newline();
            consolePause("Press Enter to Close");
        });
    }
    endProcess(1);
}

void stopRun(std::string_view message) {
    platform::Console& con = platform::console();
    if (!message.empty()) {
        if (con.lineOpen()) con.newline();
        con.line(message);
    }
    exitState().exiting = true;
    platform::discardStagedOutputs();
    closeEverythingForEnd(true);
    endProcess(1);
}

void finishRun(int status) {
    exitState().exiting = true;
    // An error end: the outputs still open are not complete.
    if (status != 0) platform::discardStagedOutputs();
    if (!closeEverythingForEnd(true) && status == 0) status = 1;
    // Every output has been closed and put in place by now. One still under its temporary name
    // never reached its name: the run failed, and its earlier file stays.
    if (status == 0 && !endStep([&] {
            const std::string left = platform::unfinishedOutput();
            if (left.empty()) return;
            status = 1;
            platform::Console& con = platform::console();
            con.newline();
            con.line("ERROR - The output file \"" + left +
                     "\" was not put in place: it was removed, and any earlier file of that name is as it "
                     "was.");
        })) {
        status = 1;
        sayMemoryRanOut();
    }
    if (status != 0) platform::discardStagedOutputs();
    endProcess(status);
}

void fileFailure(std::string_view message) {
    platform::Console& con = platform::console();
    con.newline();
    con.line("ERROR - " + std::string(message));
    EXITS();
}

namespace {
// File writes and closes that fail inside the file layer end the run through fileFailure.
[[maybe_unused]] const bool kFileFailuresEndTheRun = (platform::setFileFailureHandler(&fileFailure), true);
}  // namespace

bool CHECKMISAVEDATE(std::string_view dataName, std::string_view tableName, int& firstUnit, int& secondUnit,
                     bool asError, int logUnit) {
    platform::Console& con = platform::console();
    std::string data = TRIMF(dataName);
    std::string table = TRIMF(tableName);
    int64_t dataTime = 0;
    platform::fileModificationTime(data, dataTime);
    con.write("Checking save date is later than that of " + table + "...");
    const std::string word = asError ? "ERROR 0004" : "WARNING 0004";
    int64_t tableTime = 0;
    if (!platform::fileModificationTime(table, tableTime)) {
        con.line("NOT OK");
        con.newline();
        std::string msg =
            word + " - Could not access save date of \"" + data + "\" to check with \"" + table + "\"";
        con.line(msg);
        logLine(logUnit, msg);
        if (asError) {
            con.newline();
            con.line(
                "NOTE - If using VORMEL.exe, use CHECK MI SAVE DATE == WARNING or OFF to "
                "suppress check");
            con.newline();
            EXITS();
        }
        return true;
    }
    if (tableTime <= dataTime) {
        con.line("OK");
        con.newline();
        return true;
    }
    con.line("NOT OK");
    con.newline();
    // As an error the files are closed first, so that the user can export them again.
    if (asError) {
        if (firstUnit > 0) CLOSER(firstUnit);
        if (secondUnit > 0) CLOSER(secondUnit);
    }
    std::string msg = word + " - Save date of \"" + table + "\" file is later than that of \"" + data + "\"";
    con.line(msg);
    logLine(logUnit, msg);
    if (!asError) return true;
    // The caller opens the files again and repeats the check; at the end of input nobody can
    // re-export the file, so the run ends instead of checking for ever.
    if (!consolePause("Re-export mif file and press Enter, or close window.")) EXITS();
    return false;
}

}  // namespace gm::core
