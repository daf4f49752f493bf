// File units: numbered connections to open files, their open modes and console prompts.
//
// Every file of the program is reached through a unit number. INITFILEUNITS(base) sets up the
// pool of 1000 units base+1 .. base+1000 (handed out lowest first by OPENFREEUNIT and given back
// by CLOSER) and eight reserved units base-7 .. base with stored names. The program calls
// INITFILEUNITS(1000) at start-up: pool 1001-2000, reserved 993-1000.
//
// A unit's file is reached with unitFile(unit) (see platform/files.h for reading and writing):
//     int u = 0;
//     OPENFREEUNIT(u, "BI", name);
//     float v[64];
//     unitFile(u).readArray(v, 64);
//     CLOSER(u);
//
// Open modes are two-letter codes compared exactly; a one-letter code may be given with or
// without its trailing blank ("I" is "I "). Input modes: "I " text, "UI", "BI" little-endian
// bytes, "BE" big-endian bytes. Output modes: "O "/"F " text replaced, "UO"/"BO" little-endian
// bytes replaced, "BN" big-endian bytes replaced, "A "/"AB" appended, "S "/"SB"/"SE" shared
// (opened with their contents; SE big-endian), "IO" text opened with its contents, quietly.
//
// Console prompts read standard input. When it is at its end, the prompts that would ask again
// (missing input, output that cannot be opened, the "already open" question) end the run through
// EXITS after their own message, so no run can hang on a closed input.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace gm::core {

// One slot of the pool.
struct PoolSlot {
    int unit = 0;        // base + slot number, fixed at start-up
    bool inUse = false;  // from OPENFREEUNIT to CLOSER
    int typeCode = 0;    // 101 ".mif", 102 ".mid", 111 ".12da" of the last name taken; else kept
};

// The pool: slot i (1..1000) at slots[i-1].
struct UnitTable {
    std::vector<PoolSlot> slots;
};

// One reserved file number.
struct ReservedFile {
    int unit = 0;               // base - 8 + n
    bool open = false;          // set by OPENER, cleared by CLOSER
    std::string status = "  ";  // mode of the last OPENER
    int nameLength = 0;         // 0 = no name stored
    std::string name;           // stored file name
};

// The reserved file numbers: number n (1..8) at files[n-1].
struct FileNumberTable {
    std::array<ReservedFile, 8> files;
};

// Settings that steer prompts and the exit. INITFILEUNITS sets these values and nothing in the
// program changes them; message-box mode and input copies are never on.
struct RunSettings {
    bool messageBoxMode = false;
    std::string title;
    std::string runName;
    bool pauseOnExit = true;
    bool skipClosingAtExit = false;
    int logUnit = 0;
    char inputDrive = ' ';
    char outputDrive = ' ';
    bool createFoldersWithoutAsking = false;
    int outputBufferSize = 0;
    bool copyInputs = false;
    std::string copyFolder;
    std::string lastCopy;
    std::array<bool, 26> debugFlags{};
};

UnitTable& unitTable();
FileNumberTable& fileNumberTable();
RunSettings& runSettings();
// The run settings for an end of the run: as runSettings, but the defaults without setting the
// tables up while they are not (memory may have run out before the run set them up, and an end
// needs none).
const RunSettings& runSettingsAtEnd();

// One row of the open-mode table.
struct OpenMode {
    const char* code;  // two characters
    bool input;
    platform::FileOpenSpec spec;
    bool quiet;  // "IO": no messages or checks after the open
};
// The row of a mode code (padded to two characters), or nullptr for an unknown code.
const OpenMode* findOpenMode(std::string_view mode);
// Whether a mode code is an input mode ("I ", "UI", "BI", "BE").
bool isInputMode(std::string_view mode);

// A file that a line of a control file names: the name as the line writes it (trimmed) and the
// line's "(line N of FILE)". An empty place is no line.
struct FileNamedOnLine {
    std::string name;
    std::string place;
};

// While it lives, the inputs that cannot be found (and whose run ends at the new-name prompt) are
// the file of that line: after "ERROR - The input file "NAME" cannot be found." comes
// "   Named as "NAME AS WRITTEN" (line N of FILE)". The line before it holds again at its end.
class FileNamingLine {
public:
    explicit FileNamingLine(FileNamedOnLine source);
    ~FileNamingLine();
    FileNamingLine(const FileNamingLine&) = delete;
    FileNamingLine& operator=(const FileNamingLine&) = delete;

private:
    FileNamedOnLine earlier_;
};

// --- The routines of the unit tables --------------------------------------------------------

void INITFILEUNITS(int base);
// Opens name on the lowest free pool unit; unit is 0 when the open gave none (mode "A " only).
// nameLength is not relied on (the name is measured again).
void OPENFREEUNIT(int& unit, std::string_view mode, std::string_view name, int nameLength = 0);
// Closes a unit of either table, prints "...Closed File Unit:" and sets unit to 0; a unit that
// is not open or no unit of the tables is left alone, silently.
void CLOSER(int& unit);
// The open worker: opens name on unit by mode, with the console dialogues. name may be replaced
// by one typed at a prompt; unit becomes 0 when a mode "A " open fails on an existing file.
void OPENFILE(int& unit, std::string& name, int nameLength, std::string_view mode,
              std::string_view description, int unused, int logUnit);
// Writes the first n characters of text to the console, leaving the line open.
void WRITEPROMPT(std::string_view text, int n);
// Length of text without trailing blanks and NUL characters.
int LENSL(std::string_view text);
void OPENER(int fileNumber, int& unit, std::string_view mode, std::string_view description, int promptFlag);
bool NAMED(int fileNumber);
// The first 80 characters of the stored name of a reserved number.
void GETNAM(int fileNumber, std::string& name);
int FILETYPE(int unit);
void CLOSEALL();
void OPENRUNFILE(int& unit, std::string_view mode, std::string_view prefix, std::string_view suffix);
void OPENNAME(int fileNumber, int& unit, std::string_view name, std::string_view mode,
              std::string_view description, int promptFlag);
void OPENERPREFIX(int fileNumber, int& unit, std::string_view mode, std::string_view description,
                  int promptFlag, std::string_view prefix);
void OPENSTANDARD();
// Length up to the first blank or NUL, where a NUL is then put; the full length when none.
int LENFIRSTWORD(std::string& text);
void SETFLAGS();
void CLEARNAM(int fileNumber);
void WRITEPROMPTL(std::string_view text);
// Reads one console line; length is its LENSL length. At end of input text is empty.
void READREPLY(std::string& text, int& length);
bool ASKYES(std::string_view question);
bool SAMESIGN(float a, float b);

// --- Units and their files ---------------------------------------------------------------------

// The file connection of a unit number (created closed on first use). Reading or writing a unit
// that has no open file is a fatal "ERROR - " in the file layer.
platform::FileUnit& unitFile(int unit);
// Whether the unit has an open file.
bool unitIsOpen(int unit);
// The file name of an open unit as it was opened (empty when the unit is not open).
std::string unitFileName(int unit);
// The lowest unit on which the named file is open in this run, or 0.
int unitOfFile(std::string_view name);
// Whether the named file is open on some unit in this run.
bool fileOpenInRun(std::string_view name);
// Ends the run ("ERROR - The output file ... would replace a file read earlier in this run.")
// when name is a file that this run has read; for outputs written outside the units (netCDF).
void refuseReplacingInput(std::string_view name);

// Opens an existing binary file for direct, write-only access with records of recordLength
// bytes on a unit number, outside the tables (the caller closes it with closeDirect). A failure
// is fatal ("ERROR - " line and EXITS).
void openDirect(int unit, std::string_view name, platform::ByteOrder order, int recordLength = 4);
// Closes a unit opened with openDirect (checked; nothing is printed on success).
void closeDirect(int unit);

// Writes text (and a line end) to the log unit when it is above 0 and open; else nothing.
void logLine(int logUnit, std::string_view text);
void logWrite(int logUnit, std::string_view text);

// Closes every unit marked open in both tables (reserved first, then the pool, each ascending)
// without changing the flags or printing; failures to write out or close are printed as
// "ERROR - " lines and do not stop the closing. Returns false when any failed. Used by the exits,
// when memory may have run out for good: each unit is closed whatever another's close met, and
// memory that ran out in a close sets memory false (the close failed: its file is removed, or
// the staging still holds it). Tables not set up yet hold nothing open: nothing is set up then.
bool closeAllUnitsForExit(bool* memory = nullptr);

// Tests: closes every file silently and sets the tables back to the state before INITFILEUNITS
// (then calls INITFILEUNITS(1000)).
void resetUnits();

}  // namespace gm::core
