#pragma once
// The loop over the lines of a control file (the .egc command file, the .dmg damages file, the
// rainfall control file), on top of the control-line reader (ctlines.h): it counts the lines,
// hands each command to its reader, says what no keyword of the file takes, and gives the
// readers the names of the files their commands name, and the WARNINGs and ERRORs that name the
// file and the line.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/ctlines.h"
#include "core/freeform.h"
#include "core/tablelines.h"
#include "core/units.h"

namespace gm::core {

// What the loop does with a line that is no command its reader takes.
enum class OtherLines {
    passOver,  // nothing (a pass that reads some of the commands only)
    warn,      // "WARNING - Unrecognised command in FILE, line N: LINE", and on
    fail,      // the caller's ERROR text, the line, "(line N of FILE)"; the run ends
};

// The file that the layer opener opens to read the layer of a name (gis::gisInputLayerFile): the
// layer a control file's command names, told apart by noteLayer.
using LayerFileOf = std::string (*)(std::string_view name);

class ControlFile {
public:
    // `file` names the file in the messages as given. Lines are cut at `lineLength` characters
    // once READLINE has left them; a line cut, here or by READLINE, is said with a WARNING (not in a
    // pass of OtherLines::passOver, whose file another pass reads whole). With
    // OtherLines::fail, `otherLineError` is the message that the line follows ("ERROR - Unregonised Rainfall
    // control file command: ").
    ControlFile(std::string file, OtherLines others, std::size_t lineLength = kControlLineCapacity,
                std::string otherLineError = {});

    // Reads the file from its first line. A command is a line that holds "==" after a command
    // once READLINE has left it (comment cut); onCommand gets each and answers whether a keyword
    // of the file took it. Every other line but comment and blank lines (one without "==", or
    // with "=", ":" or "= =" in its place; one that begins with "==") and every command not
    // taken goes to the OtherLines rule. beforeClose runs at the end of the file, before it is
    // closed.
    void read(const std::function<bool(ControlFile&)>& onCommand,
              const std::function<void()>& beforeClose = {});

    // The file stays open on its unit after its last line, until the run ends (the .egc command
    // file), so the files opened after it get the units they always had.
    void keepOpenToTheEnd() { keepOpen_ = true; }

    // The file's commands name GIS layers, each the layer that `layerFile` gives for its name (the
    // layer opener's file, which the reader hands in: core sees no layer opener), for noteLayer.
    ControlFile& namesLayersOpenedAs(LayerFileOf layerFile) {
        layerFile_ = layerFile;
        return *this;
    }

    // The line at hand.
    const std::string& file() const { return file_; }
    std::int64_t lineNumber() const { return number_; }
    const std::string& line() const { return line_; }      // as READLINE left it
    const std::string& asRead() const { return asRead_; }  // as the file holds it
    const std::string& command() const { return command_; }
    const std::string& value() const { return value_; }
    // "(line N of FILE)".
    std::string place() const;

    // A value of one number, given more items: "WARNING - Only the number X is read from the
    // value in FILE, line N: LINE" (X the first item as written). Nothing when the value holds
    // one item (items after a slash are a note and do not count).
    void noteOneNumber() const;

    // Reads the value's numbers into `targets` as free-form items; false when it cannot be read.
    // A value that leaves a number out (",5": a cell cleared, or a decimal comma with nothing
    // before it; "16,") keeps what that number had, with "WARNING - A number is left out of the
    // value in FILE, line N: LINE; it keeps its earlier value."
    template <class... T>
    bool readNumbers(T&... targets) const {
        if (readEach(value_, targets...)) return true;
        if (!readList(value_, targets...)) return false;
        noteNumberLeftOut();
        return true;
    }

    // A switch: the value "On" or "Off" (ASAME) sets `state`, true when it did; any other value
    // leaves it with "WARNING - The value V in FILE, line N is neither On nor Off; COMMAND stays
    // On|Off." (COMMAND as written).
    bool readSwitch(bool& state) const;

    // A command of one setting whose last line holds: from its second line on, "WARNING - COMMAND
    // in FILE, line N is already given on line M; line N holds." (M its line before).
    void noteSetting(std::string_view key);
    // A definition whose first line holds (curves, hyetographs: the first of a name is the one
    // used): "WARNING - WHAT NAME in FILE, line N is already defined on line M; line M holds."
    // Names are the same as ASAME takes them.
    void noteDefinition(std::string_view what, std::string_view name);

    // The message after an empty line, an empty line, the line (trimmed), "(line N of FILE)", an
    // empty line; then the fatal exit.
    [[noreturn]] void failWithLine(std::string_view message) const;
    // An ERROR on the line's value: the message after an empty line, then `more` (when given),
    // then "(line N of FILE)"; then the fatal exit.
    [[noreturn]] void failAtLine(std::string_view message, std::string_view more = {}) const;

    // The file that the value of a command names: the value as it stands, or for a name in
    // double quotes (`== "C:\My Data\a.mif"`, as Windows' "Copy as path" gives it) the text
    // between them, blanks inside kept, in the quotes' place. An empty name ("" too) gives "Empty
    // filename specified.  Bailing out.  Please contact SUPPORT." after an empty line, then ends
    // the run as failWithLine does with "ERROR - No file name after \"==\" on following line:".
    // To the end of the line's command, an input of that name that cannot be found names the line
    // (FileNamingLine).
    std::string fileName() const;
    // The file that the line's value names (fileName, trimmed) with the line, for a file that is
    // opened once the line is passed (FileNamingLine).
    FileNamedOnLine namedFile() const;

    // A layer that the line names for `what` ("Building layer") by `name`, its fileName() as
    // written: true the first time the file names it for that; a later line that names the same
    // layer again gets "WARNING - WHAT NAME in FILE, line N is already named on line M; line M
    // holds." and false: the caller leaves the line out. Layers are told apart by the file the
    // layer opener opens for their names (namesLayersOpenedAs; a layer named "buildings" or
    // "buildings.mid" opens buildings.mif): the same file on disk, whatever path reaches it, or
    // while it does not exist the same full path. A file whose reader has not said how its layers
    // are opened is a "Should not be here [ControlFile::noteLayer]" stop.
    [[nodiscard]] bool noteLayer(std::string_view what, std::string_view name);

private:
    std::string inFileLine() const;     // "FILE, line N"
    std::string unquotedValue() const;  // the value, a name in double quotes without them
    // "WARNING - Line N of FILE is longer than the L characters a line of the file holds: only its
    // first L are read."
    void sayLineCut(std::size_t length) const;
    void noteNumberLeftOut() const;
    void otherLine() const;
    // The WARNING of a line that repeats what line M gave: "WARNING - SUBJECT in FILE, line N is
    // already VERB on line M; line HOLDS holds."
    void sayRepeated(std::string_view subject, std::string_view verb, std::int64_t earlier,
                     std::int64_t holds) const;

    std::string file_;
    OtherLines others_;
    std::size_t lineLength_;
    std::string otherLineError_;
    std::int64_t number_ = 0;
    std::string line_, asRead_, command_, value_;
    bool keepOpen_ = false;
    LayerFileOf layerFile_ = nullptr;
    mutable std::optional<FileNamingLine> naming_;  // from fileName() to the end of the command
    std::unordered_map<std::string, std::int64_t> settings_, definitions_, layers_;
};

// The report of a value that cannot be read, with the line at hand; it ends the run.
using ControlLineError = std::function<void(const ControlFile&)>;

}  // namespace gm::core
