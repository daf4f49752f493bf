#include "core/units.h"

#include <algorithm>
#include <climits>
#include <map>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/paths.h"
#include "core/text.h"
#include "platform/console.h"
#include "platform/os_paths.h"

namespace gm::core {

namespace {

constexpr int kPoolSize = 1000;
constexpr int kReserved = 8;
constexpr size_t kReplyCapacity = 80;

struct UnitsState {
    bool initialised = false;
    UnitTable table;
    FileNumberTable numbers;
    RunSettings settings;
    std::map<int, platform::FileUnit> files;  // the file connection of each unit number used so far
    // Every file opened for input in this run: its identity on disk and its full path. An input
    // counts while its path still leads to that identity, so that another name of the same file
    // (a link) is caught, and a number that the system gives again to a new file after the input
    // was deleted is not taken for it.
    std::vector<std::pair<platform::FileIdentity, std::string>> inputsRead;
    // The control-file line that names the files opened now (FileNamingLine), when one does.
    FileNamedOnLine namingLine;
};

UnitsState& rawState() {
    static UnitsState state;
    return state;
}

void setUp(UnitsState& st, int base) {
    // The base is at least 9; it is also kept low enough for the last pool unit to be a number.
    int b = std::clamp(base, 9, INT_MAX - kPoolSize);
    st.settings = RunSettings{};
    st.inputsRead.clear();
    st.namingLine = FileNamedOnLine{};
    for (int n = 1; n <= kReserved; ++n) {
        ReservedFile& rf = st.numbers.files[n - 1];
        rf = ReservedFile{};
        rf.unit = b - kReserved + n;
    }
    st.table.slots.assign(kPoolSize, PoolSlot{});
    for (int i = 1; i <= kPoolSize; ++i) st.table.slots[i - 1].unit = b + i;
    st.initialised = true;
}

// The state, set up with base 1000 when INITFILEUNITS has not been called yet.
UnitsState& state() {
    UnitsState& st = rawState();
    if (!st.initialised) setUp(st, 1000);
    return st;
}

// A mode code as two characters ("I" is "I ").
std::string modeCode(std::string_view mode) {
    std::string m(mode.substr(0, std::min<size_t>(mode.size(), 2)));
    m.resize(2, ' ');
    return m;
}

std::string unitField(int unit) { return formatInteger(unit, 4); }

platform::FileOpenSpec textIn() { return platform::FileOpenSpec{}; }
platform::FileOpenSpec bytesIn(platform::ByteOrder order) {
    platform::FileOpenSpec s;
    s.binary = true;
    s.order = order;
    return s;
}
platform::FileOpenSpec out(bool binary, platform::ByteOrder order, bool truncate, bool append) {
    platform::FileOpenSpec s;
    s.binary = binary;
    s.order = order;
    s.write = true;
    s.create = true;
    s.truncate = truncate;
    s.append = append;
    return s;
}

constexpr platform::ByteOrder LE = platform::ByteOrder::Little;
constexpr platform::ByteOrder BE = platform::ByteOrder::Big;

// Unformatted records ("UI", "UO") are kept as little-endian byte streams.
const OpenMode kModes[] = {
    {"I ", true, textIn(), false},
    {"UI", true, bytesIn(LE), false},
    {"BI", true, bytesIn(LE), false},
    {"BE", true, bytesIn(BE), false},
    {"O ", false, out(false, LE, true, false), false},
    {"F ", false, out(false, LE, true, false), false},
    {"UO", false, out(true, LE, true, false), false},
    {"BO", false, out(true, LE, true, false), false},
    {"BN", false, out(true, BE, true, false), false},
    {"A ", false, out(false, LE, false, true), false},
    {"AB", false, out(true, LE, false, true), false},
    {"S ", false, out(false, LE, false, false), false},
    {"SB", false, out(true, LE, false, false), false},
    {"SE", false, out(true, BE, false, false), false},
    {"IO", false, out(false, LE, false, false), true},
};

bool checkNumber(int fileNumber) { return fileNumber >= 1 && fileNumber <= kReserved; }

// A file the system would not open: the ERROR line naming it with the system's reason, then the
// fatal exit.
[[noreturn]] void openFailure(std::string_view name, std::string_view why) {
    fileFailure("Could not open file \"" + std::string(withoutTrailingBlanks(name)) + "\" (" +
                std::string(why) + ").");
}

// Reads a reply line (the prompt has been written); at the end of input no answer can come, and
// the run ends with the ERROR line "ERROR - " + failure.
std::string replyOrFail(std::string_view failure, std::string_view more = {}) {
    std::string reply;
    if (platform::console().readLine(reply)) return reply;
    if (more.empty()) fileFailure(failure);
    platform::Console& con = platform::console();
    con.newline();
    con.line("ERROR - " + std::string(failure));
    con.line(more);
    EXITS();
}

// Writes a console line and the same line to the log unit.
void consoleAndLog(int logUnit, std::string_view text) {
    platform::console().line(text);
    logLine(logUnit, text);
}

// Closes a unit's file, checked. Nothing is printed on success.
void closeUnitFileChecked(int unit) {
    auto it = rawState().files.find(unit);
    if (it != rawState().files.end()) it->second.close();
}

}  // namespace

UnitTable& unitTable() { return state().table; }
FileNumberTable& fileNumberTable() { return state().numbers; }
RunSettings& runSettings() { return state().settings; }

// Tables not set up yet hold the defaults: settings change only through runSettings, which sets
// them up first.
const RunSettings& runSettingsAtEnd() { return rawState().settings; }

const OpenMode* findOpenMode(std::string_view mode) {
    std::string m = modeCode(mode);
    for (const OpenMode& om : kModes)
        if (m == om.code) return &om;
    return nullptr;
}

bool isInputMode(std::string_view mode) {
    const OpenMode* om = findOpenMode(mode);
    return om && om->input;
}

void logWrite(int logUnit, std::string_view text) {
    if (logUnit > 0 && unitIsOpen(logUnit)) unitFile(logUnit).writeText(text);
}

void logLine(int logUnit, std::string_view text) {
    if (logUnit > 0 && unitIsOpen(logUnit)) unitFile(logUnit).writeLine(text);
}

// --- Units and their files ---------------------------------------------------------------------

platform::FileUnit& unitFile(int unit) {
    auto& files = state().files;
    auto it = files.find(unit);
    if (it == files.end()) it = files.try_emplace(unit).first;
    return it->second;
}

bool unitIsOpen(int unit) {
    auto& files = state().files;
    auto it = files.find(unit);
    return it != files.end() && it->second.isOpen();
}

std::string unitFileName(int unit) { return unitIsOpen(unit) ? unitFile(unit).name() : std::string(); }

int unitOfFile(std::string_view name) {
    platform::FileIdentity id;
    if (!platform::fileIdentity(name, id)) return 0;
    for (auto& [unit, file] : state().files)
        if (file.isOpen() && file.identity() == id) return unit;
    return 0;
}

bool fileOpenInRun(std::string_view name) { return unitOfFile(name) != 0; }

void openDirect(int unit, std::string_view name, platform::ByteOrder order, int recordLength) {
    platform::FileOpenSpec spec;
    spec.binary = true;
    spec.write = true;
    spec.order = order;
    spec.recordLength = recordLength > 0 ? recordLength : 1;
    std::string why;
    if (!unitFile(unit).open(name, spec, &why)) openFailure(name, why);
}

void closeDirect(int unit) { closeUnitFileChecked(unit); }

bool closeAllUnitsForExit(bool* memory) {
    UnitsState& st = rawState();
    if (!st.initialised) return true;
    bool allOk = true;
    // Needs no memory of its own but for the reason of a failure: memory may have run out for
    // good when the run ends, and every file must still be closed.
    auto closeOne = [&](int unit) {
        auto it = st.files.find(unit);
        if (it == st.files.end() || !it->second.isOpen()) return;
        std::string why;
        bool closed = false;
        try {
            closed = it->second.closeReporting(&why);
        } catch (const std::bad_alloc&) {
            // The connection is closed; its reason could not be kept.
            if (memory) *memory = false;
        }
        if (!closed) {
            allOk = false;
            platform::Console& con = platform::console();
            con.newline();
            con.write("ERROR - ");
            if (!why.empty()) {
                con.line(why);
                return;
            }
            con.write("Could not write out and close file \"");
            con.write(it->second.name());
            con.line("\" (Cannot allocate memory).");
        }
    };
    for (const ReservedFile& rf : st.numbers.files)
        if (rf.open) closeOne(rf.unit);
    for (const PoolSlot& slot : st.table.slots)
        if (slot.inUse) closeOne(slot.unit);
    // Files opened on units outside the tables (direct access) are not lost either.
    for (auto& [unit, file] : st.files) closeOne(unit);
    return allOk;
}

void resetUnits() {
    UnitsState& st = rawState();
    for (auto& [unit, file] : st.files) {
        std::string ignored;
        file.closeReporting(&ignored);
    }
    st.files.clear();
    setUp(st, 1000);
}

// --- The routines of the unit tables --------------------------------------------------------

void INITFILEUNITS(int base) { setUp(rawState(), base); }

FileNamingLine::FileNamingLine(FileNamedOnLine source) : earlier_(std::move(state().namingLine)) {
    state().namingLine = std::move(source);
}

FileNamingLine::~FileNamingLine() { rawState().namingLine = std::move(earlier_); }

void refuseReplacingInput(std::string_view name) {
    platform::FileIdentity id;
    if (!platform::fileIdentity(name, id)) return;
    for (const auto& [readId, readPath] : state().inputsRead) {
        platform::FileIdentity now;
        if (readId == id && platform::fileIdentity(readPath, now) && now == id) {
            platform::console().newline();
            platform::console().line("ERROR - The output file \"" + std::string(name) +
                                     "\" would replace a file read earlier in this run.  Choose another "
                                     "output name.");
            EXITS();
        }
    }
}

void OPENFREEUNIT(int& unit, std::string_view mode, std::string_view name, int nameLength) {
    UnitsState& st = state();
    std::string work = TRIMF(name);
    if (work.empty()) {
        // Message-box mode falls back to this console form.
        platform::console().newline();
        platform::console().line("Empty filename specified.  Bailing out.  Please contact " +
                                 std::string(supportContact()) + ".");
        platform::console().newline();
        consolePause("Press Enter to Close");
        stopRun("");
    }
    PoolSlot* slot = nullptr;
    for (PoolSlot& s : st.table.slots) {
        if (!s.inUse) {
            slot = &s;
            break;
        }
    }
    if (!slot) stopRun("No free file numbers.");
    unit = slot->unit;
    OPENFILE(unit, work, nameLength, mode, "", 0, st.settings.logUnit);
    std::string ext = FILEEXT(work);
    if (ext == ".mif") slot->typeCode = 101;
    if (ext == ".mid") slot->typeCode = 102;
    if (ext == ".12da") slot->typeCode = 111;
    if (unit != 0) slot->inUse = true;
}

void OPENFILE(int& unit, std::string& name, int nameLength, std::string_view mode,
              std::string_view description, int unused, int logUnit) {
    platform::Console& con = platform::console();
    const RunSettings& settings = state().settings;
    const std::string code = modeCode(mode);
    const OpenMode* om = findOpenMode(code);
    const bool input = om && om->input;
    bool askName = LENSL(name) == 0;
    // Why the new-name dialogue is asked: the end of the run when no answer comes.
    std::string unanswered = "No name was given for a file to open.";
    std::string unansweredMore;  // a line said after it, when there is one
    for (;;) {
        if (askName) {
            // The new-name dialogue.
            askName = false;
            if (LENSL(description) > 0) {
                con.write("What is the " + std::string(withoutTrailingBlanks(description)) + " file name? ");
            } else {
                con.newline();
                con.write("Check file exists and press enter or enter another file name: ");
            }
            std::string reply = replyOrFail(unanswered, unansweredMore);
            if (reply.size() > kReplyCapacity) reply.resize(kReplyCapacity);
            reply = TRIMF(reply);
            if (reply.empty()) {
                con.newline();
                con.line("No file name entered.  Trying file again...");
            } else {
                name = reply;
            }
        }
        name = CLEANPATH(name);
        char drive = input ? settings.inputDrive : settings.outputDrive;
        if (drive != ' ' && name.size() > 1 && name[1] == ':') name[0] = drive;

        con.newline();
        std::string trying = "Trying to open file " + name + "...";
        con.write(trying);
        logWrite(logUnit, "\n" + trying);

        const bool exists = platform::fileExists(name);
        const int holder = unitOfFile(name);
        if (holder != 0 && !input && code[0] != 'A' && code[0] != 'S') {
            con.newline();
            con.write(name + " is already open, close it? ");
            unanswered = "The file \"" + name + "\" is already open in this run.";
            unansweredMore.clear();
            std::string reply = replyOrFail(unanswered);
            if (!reply.empty() && (reply[0] == 'Y' || reply[0] == 'y')) {
                std::string why;
                if (!unitFile(holder).closeReporting(&why)) stopRun("  Unable to close file.");
            } else {
                askName = true;
                continue;
            }
        }

        if (!om) {
            std::string shown = name.substr(0, std::min<size_t>(name.size(), 80));
            shown.resize(80, ' ');
            con.line("  Unrecognised file type " + code + " file " + shown);
            return;
        }

        platform::FileUnit& file = unitFile(unit);
        if (input) {
            if (!exists) {
                con.newline();
                consoleAndLog(logUnit, "CHECK 0008 - \"" + name + "\" cannot be found");
                unanswered = "The input file \"" + name + "\" cannot be found.";
                // A name that a control file gives: its line, with the name as the line writes it.
                const FileNamedOnLine& source = state().namingLine;
                if (!source.place.empty())
                    unansweredMore = "   Named as \"" + source.name + "\" " + source.place;
                askName = true;
                continue;
            }
            std::string why;
            if (!file.open(name, om->spec, &why)) openFailure(name, why);
            // A text saved as UTF-16 has no line this program can read: said at its open, for
            // every reader of text.
            if (file.utf16Text()) {
                file.close();
                fileFailure("The file \"" + name + "\" is UTF-16 text: save it as UTF-8 and run again.");
            }
            consoleAndLog(logUnit, "OK.");
            consoleAndLog(logUnit, "Opened File Unit:" + unitField(unit));
            platform::FileIdentity id;
            if (platform::fileIdentity(name, id))
                state().inputsRead.emplace_back(id, platform::fullPath(name));
            // Input copies are never made in this program (the setting stays off).
            return;
        }

        if (om->quiet) {
            std::string why;
            if (!file.open(name, om->spec, &why)) openFailure(name, why);
            return;
        }

        // No output replaces a file that this run has read.
        if (om->spec.truncate) refuseReplacingInput(name);

        // Output modes: try until the file is open.
        for (;;) {
            const bool existedBefore = platform::fileExists(name);
            std::string why;
            if (file.open(name, om->spec, &why)) {
                consoleAndLog(logUnit, "OK.  File Unit:" + unitField(unit));
                return;
            }
            if (code == "A " && existedBefore) {
                consoleAndLog(logUnit, "FAILED.  No File Unit allocated.");
                unit = 0;
                return;
            }
            consoleAndLog(logUnit, "Can't Open");
            con.newline();
            con.line(" Can't open: " + name);
            con.newline();
            con.line(" Another application or user maybe using it,");
            con.line("    or the file's folder does not exist.");
            con.line(" If so, close the file or create file path.");
            con.line(" Reason: " + why);
            // At the end of input nobody can clear the cause: the run ends instead of asking again.
            con.newline();
            if (!consolePause("Press Enter to Continue")) openFailure(name, why);
        }
    }
}

void CLOSER(int& unit) {
    UnitsState& st = state();
    bool* flag = nullptr;
    for (ReservedFile& rf : st.numbers.files) {
        if (rf.unit == unit) {
            flag = &rf.open;
            break;
        }
    }
    if (!flag) {
        for (PoolSlot& slot : st.table.slots) {
            if (slot.unit == unit) {
                flag = &slot.inUse;
                break;
            }
        }
    }
    if (!flag) return;
    if (!*flag) return;
    closeUnitFileChecked(unit);
    consoleAndLog(st.settings.logUnit, "...Closed File Unit:" + unitField(unit));
    unit = 0;
    *flag = false;
}

void WRITEPROMPT(std::string_view text, int n) {
    if (n <= 0) return;
    std::string shown(text.substr(0, std::min<size_t>(text.size(), static_cast<size_t>(n))));
    shown.resize(static_cast<size_t>(n), ' ');
    platform::console().write(shown);
}

int LENSL(std::string_view text) {
    size_t n = text.size();
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
    return static_cast<int>(n);
}

void OPENER(int fileNumber, int& unit, std::string_view mode, std::string_view description, int promptFlag) {
    if (!checkNumber(fileNumber)) stopRun("Incorrect file number - OPENER");
    UnitsState& st = state();
    ReservedFile& rf = st.numbers.files[fileNumber - 1];
    if (rf.open) stopRun("File already opened - OPENER");
    if (promptFlag < 1 && rf.nameLength == 0) EXITS();
    unit = rf.unit;
    rf.status = modeCode(mode);
    OPENFILE(unit, rf.name, rf.nameLength, mode, description, promptFlag, st.settings.logUnit);
    rf.nameLength = LENSL(rf.name);
    rf.open = true;
}

bool NAMED(int fileNumber) {
    if (!checkNumber(fileNumber)) stopRun("Invalid file number - NAMED");
    return state().numbers.files[fileNumber - 1].nameLength > 0;
}

void GETNAM(int fileNumber, std::string& name) {
    if (!checkNumber(fileNumber)) stopRun("Invalid file number - GETNAM");
    const std::string& stored = state().numbers.files[fileNumber - 1].name;
    name = std::string(withoutTrailingBlanks(stored.substr(0, std::min<size_t>(stored.size(), 80))));
}

int FILETYPE(int unit) {
    for (const PoolSlot& slot : state().table.slots)
        if (slot.unit == unit) return slot.typeCode;
    return 0;
}

void CLOSEALL() {
    UnitsState& st = state();
    platform::console().newline();
    consoleAndLog(st.settings.logUnit, "Closing all file units...");
    st.settings.logUnit = 0;
    for (const ReservedFile& rf : st.numbers.files)
        if (rf.open) closeUnitFileChecked(rf.unit);
    for (const PoolSlot& slot : st.table.slots)
        if (slot.inUse) closeUnitFileChecked(slot.unit);
}

void OPENRUNFILE(int& unit, std::string_view mode, std::string_view prefix, std::string_view suffix) {
    const std::string& first = state().numbers.files[0].name;
    std::string stem = first.size() > 1 && first[1] == '_' ? first.substr(2) : first;
    std::string composed = REMOVESPACES(prefix.substr(0, std::min<size_t>(prefix.size(), 2))) +
                           std::string(withoutTrailingBlanks(stem)) +
                           REMOVESPACES(suffix.substr(0, std::min<size_t>(suffix.size(), 4)));
    if (composed.size() > 38) composed.resize(38);
    OPENFREEUNIT(unit, mode, composed, LENSL(composed));
}

void OPENNAME(int fileNumber, int& unit, std::string_view name, std::string_view mode,
              std::string_view description, int promptFlag) {
    if (checkNumber(fileNumber)) {
        ReservedFile& rf = state().numbers.files[fileNumber - 1];
        rf.name = TRIMF(name);
        rf.nameLength = LENSL(rf.name);
    }
    OPENER(fileNumber, unit, mode, description, promptFlag);
}

void OPENERPREFIX(int fileNumber, int& unit, std::string_view mode, std::string_view description,
                  int promptFlag, std::string_view prefix) {
    if (!NAMED(fileNumber)) {
        std::string pre(prefix.substr(0, std::min<size_t>(prefix.size(), 2)));
        pre.resize(2, ' ');
        const std::string& first = state().numbers.files[0].name;
        std::string derived = first.size() > 1 && first[1] == '_' ? pre + first.substr(2) : pre + first;
        if (derived.size() > 80) derived.resize(80);
        ReservedFile& rf = state().numbers.files[fileNumber - 1];
        rf.name = std::string(withoutTrailingBlanks(derived));
        rf.nameLength = LENSL(rf.name);
    }
    OPENER(fileNumber, unit, mode, description, promptFlag);
}

void OPENSTANDARD() {
    int unit = 0;
    OPENER(1, unit, "I ", "input", 1);
    OPENER(2, unit, "F ", "output", 1);
}

int LENFIRSTWORD(std::string& text) {
    size_t k = text.find_first_of(std::string_view(" \0", 2));
    if (k == std::string::npos) return static_cast<int>(text.size());
    text[k] = '\0';
    return static_cast<int>(k);
}

void SETFLAGS() {
    RunSettings& settings = state().settings;
    platform::console().write("Set flags: ");
    std::string reply;
    platform::console().readLine(reply);
    if (reply.size() > 26) reply.resize(26);
    for (char c : reply) {
        char u = upperChar(c);
        if (u >= 'A' && u <= 'Z') settings.debugFlags[static_cast<size_t>(u - 'A')] = true;
    }
}

void CLEARNAM(int fileNumber) {
    if (!checkNumber(fileNumber)) return;
    ReservedFile& rf = state().numbers.files[fileNumber - 1];
    rf.nameLength = 0;
    rf.name.clear();
}

void WRITEPROMPTL(std::string_view text) { WRITEPROMPT(text, LENSL(text)); }

void READREPLY(std::string& text, int& length) {
    platform::console().readLine(text);
    length = LENSL(text);
}

bool ASKYES(std::string_view question) {
    platform::console().write(std::string(question) + "? ");
    std::string reply;
    platform::console().readLine(reply);
    return !reply.empty() && (reply[0] == 'y' || reply[0] == 'Y');
}

bool SAMESIGN(float a, float b) { return (a >= 0.0f && b >= 0.0f) || (a < 0.0f && b < 0.0f); }

}  // namespace gm::core
