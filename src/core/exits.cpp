#include "core/exits.h"

#include <cstdlib>
#include <map>
#include <string>

#include "core/text.h"
#include "core/units.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/outputs.h"

namespace gm::core {

namespace {

struct ExitState {
    bool throws = false;   // tests: throw FatalExit instead of ending the process
    bool exiting = false;  // EXITS is closing the files
    bool skipLibraryCleanup = false;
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

// Calls every registered closer once, the latest first; false when one of them failed.
bool runExitClosers() {
    ExitClosers& c = exitClosers();
    bool allOk = true;
    while (!c.closers.empty()) {
        auto last = std::prev(c.closers.end());
        std::function<bool()> closer = std::move(last->second);
        c.closers.erase(last);  // before the call, so a failure inside it cannot call it again
        if (closer && !closer()) allOk = false;
    }
    return allOk;
}

// Ends the process (or throws for tests) after the console is flushed. An open console line is
// ended so that the shell's prompt starts on a line of its own.
[[noreturn]] void endProcess(int status) {
    platform::Console& con = platform::console();
    if (con.lineOpen()) con.newline();
    con.flush();
    exitState().exiting = false;
    if (exitState().throws) throw FatalExit{status};
    if (exitState().skipLibraryCleanup) std::_Exit(status);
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

void skipLibraryCleanupAtEnd() { exitState().skipLibraryCleanup = true; }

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
    const RunSettings& settings = runSettings();
    runExitClosers();
    if (!settings.skipClosingAtExit) closeAllUnitsForExit();
    if (settings.pauseOnExit) {
        platform::console().newline();
        consolePause("Press Enter to Close");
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
    runExitClosers();
    closeAllUnitsForExit();
    endProcess(1);
}

void finishRun(int status) {
    exitState().exiting = true;
    // An error end: the outputs still open are not complete.
    if (status != 0) platform::discardStagedOutputs();
    if (!runExitClosers() && status == 0) status = 1;
    if (!closeAllUnitsForExit() && status == 0) status = 1;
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
