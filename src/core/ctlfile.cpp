// The loop over the lines of a control file and the messages that name its lines.
#include "core/ctlfile.h"

#include <algorithm>

#include "core/charsets.h"
#include "core/exits.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/tablelines.h"
#include "core/text.h"
#include "core/units.h"
#include "platform/files.h"

namespace gm::core {

namespace {

// A name as ASAME compares it: quotes and tabs deleted, surrounding blanks removed, any case.
std::string comparedName(std::string_view name) {
    // The order of the steps lets differently written names compare equal: `"Curve A"` and ` curve
    // a` both become "CURVE A", so noteDefinition takes them as one name.
    return UPPERCASE(TRIMF(withoutTrailingBlanks(REMOVETABS(REMOVEQUOTES(name)))));
}

// What tells one layer from another, given the file its opener opens: that file as it lies on
// disk (the name itself, else the one of its folder that matches it ignoring case), or, while
// there is none, its full path.
std::string layerKey(std::string_view name) {
    // The key is built from the file's device and inode, so two different paths to the same file
    // give the same key. The "file " and "path " prefixes keep a key of one kind from matching a
    // key of the other.
    const std::string trimmed = TRIMF(name);
    platform::FileIdentity id;
    if (platform::fileIdentity(platform::resolveExistingPath(trimmed), id))
        return "file " + std::to_string(id.device) + ":" + std::to_string(id.inode);
    return "path " + platform::fullPath(trimmed);
}

}  // namespace

ControlFile::ControlFile(std::string file, OtherLines others, std::size_t lineLength,
                         std::string otherLineError)
    : file_(std::move(file)),
      others_(others),
      lineLength_(lineLength),
      otherLineError_(std::move(otherLineError)) {}

void ControlFile::read(const std::function<bool(ControlFile&)>& onCommand,
                       const std::function<void()>& beforeClose) {
    int unit = 0;
    OPENFREEUNIT(unit, "I ", file_);
    number_ = 0;
    settings_.clear();
    definitions_.clear();
    layers_.clear();
    // The end of the file is tested before each read because READLINE ends the run when it meets
    // the end of the file.
    while (!unitFile(unit).atEnd()) {
        ++number_;
        bool cut = false;
        // READLINE gives false for comment and blank lines. They still count as lines, but they go
        // neither to the command reader nor to otherLine.
        if (!READLINE(unit, line_, asRead_, &cut)) continue;
        // What a cut leaves out of a line whose comment it reaches is comment.
        cut = cut && asRead_.find_first_of("#!") == std::string::npos;
        const std::size_t length = line_.size();
        // A change in size shows that this cut happened. The length reported is capped at
        // kControlLineCapacity because READLINE has already cut at that capacity. For example,
        // with lineLength_ 200 the warning says 200.
        cutInCharset(line_, {}, lineLength_);
        // Said in the pass that says what no keyword takes: a file read in several passes says it once.
        if ((cut || line_.size() < length) && others_ != OtherLines::passOver)
            sayLineCut(std::min(lineLength_, kControlLineCapacity));
        // The "==" search is a quick test before the full split. With keyword "*" and column 0,
        // CHECKLINE splits at the first "==" and rejects a blank command, such as a line that
        // starts with "==".
        const bool isCommand =
            line_.find("==") != std::string::npos && CHECKLINE(line_, "*", "==", 0, value_, command_);
        const bool taken = isCommand && onCommand(*this);
        // The file name that fileName() recorded applies only while its command is being read, so
        // it is cleared once onCommand returns.
        naming_.reset();
        if (!taken) otherLine();
    }
    // beforeClose runs while the unit is still open, and keepOpen_ can leave the unit open after
    // that.
    if (beforeClose) beforeClose();
    if (!keepOpen_) CLOSER(unit);
}

void ControlFile::sayLineCut(std::size_t length) const { warnLineCut(file_, number_, length); }

std::string ControlFile::place() const { return linePlace(file_, number_); }

void ControlFile::otherLine() const {
    switch (others_) {
        case OtherLines::passOver: return;
        case OtherLines::warn:
            sayAfterEmptyLine("WARNING - Unrecognised command in " + inFileLine() + ": " +
                              std::string(withoutTrailingBlanks(asRead_)));
            return;
        // failAtLine never returns, so this case does not fall out of the switch.
        case OtherLines::fail: failAtLine(otherLineError_ + TRIMF(line_));
    }
}

std::string ControlFile::inFileLine() const {
    return std::string(withoutTrailingBlanks(file_)) + ", line " + AINTEGER8(number_);
}

void ControlFile::noteOneNumber() const {
    FreeFormScanner scanner(value_);
    std::string first;
    Scan r = Scan::null;
    while (r == Scan::null) r = scanner.scanText(first);
    if (r != Scan::value || !moreItemsFollow(scanner)) return;
    sayAfterEmptyLine("WARNING - Only the number " + first + " is read from the value in " + inFileLine() +
                      ": " + std::string(withoutTrailingBlanks(asRead_)));
}

void ControlFile::noteNumberLeftOut() const {
    sayAfterEmptyLine("WARNING - A number is left out of the value in " + inFileLine() + ": " +
                      std::string(withoutTrailingBlanks(asRead_)) + "; it keeps its earlier value.");
}

bool ControlFile::readSwitch(bool& state) const {
    if (ASAME(value_, "On")) {
        state = true;
    } else if (ASAME(value_, "Off")) {
        state = false;
    } else {
        // `state` is left unchanged here, so the warning reports the value it keeps.
        sayAfterEmptyLine("WARNING - The value " + TRIMF(value_) + " in " + inFileLine() +
                          " is neither On nor Off; " + TRIMF(command_) + " stays " +
                          (state ? "On." : "Off."));
        return false;
    }
    return true;
}

void ControlFile::sayRepeated(std::string_view subject, std::string_view verb, std::int64_t earlier,
                              std::int64_t holds) const {
    sayAfterEmptyLine("WARNING - " + std::string(subject) + " in " + inFileLine() + " is already " +
                      std::string(verb) + " on line " + AINTEGER8(earlier) + "; line " + AINTEGER8(holds) +
                      " holds.");
}

void ControlFile::noteSetting(std::string_view key) {
    const auto [at, first] = settings_.try_emplace(std::string(key), number_);
    if (first) return;
    sayRepeated(TRIMF(command_), "given", at->second, number_);
    at->second = number_;
}

void ControlFile::noteDefinition(std::string_view what, std::string_view name) {
    // The map entry is never updated, so every later repeat cites the first definition, which is
    // the one that holds.
    const auto [at, first] = definitions_.try_emplace(std::string(what) + '\n' + comparedName(name), number_);
    if (first) return;
    sayRepeated(std::string(what) + " " + TRIMF(name), "defined", at->second, at->second);
}

bool ControlFile::noteLayer(std::string_view what, std::string_view name) {
    if (!layerFile_) {
        failAfterEmptyLine("Should not be here [ControlFile::noteLayer] - please contact " +
                           std::string(supportContact()) + ".");
    }
    // Layers are keyed by the file the opener gives, not by the name as written. Like definitions,
    // the first line keeps the entry.
    const auto [at, first] =
        layers_.try_emplace(std::string(what) + '\n' + layerKey(layerFile_(name)), number_);
    if (first) return true;
    sayRepeated(std::string(what) + " " + TRIMF(name), "named", at->second, at->second);
    return false;
}

void ControlFile::failWithLine(std::string_view message) const {
    failWithTableLine(message, line_, file_, number_);
}

void ControlFile::failAtLine(std::string_view message, std::string_view more) const {
    sayAfterEmptyLine(message);
    if (!more.empty()) say(more);
    say(place());
    EXITS();
}

std::string ControlFile::unquotedValue() const {
    std::string name = value_;
    const std::size_t first = name.find_first_not_of(' ');
    const std::size_t last = name.find_last_not_of(' ');
    // Quotes are removed only when the first and last non-blank characters are both quotes. A lone
    // `"` stays as it is, and blanks outside the quotes are kept. The last quote is erased first
    // so that the index `first` stays valid.
    if (first != std::string::npos && last > first && name[first] == '"' && name[last] == '"') {
        name.erase(last, 1);
        name.erase(first, 1);
    }
    return name;
}

std::string ControlFile::fileName() const {
    std::string name = unquotedValue();
    if (TRIMF(name).empty()) {
        sayAfterEmptyLine("Empty filename specified.  Bailing out.  Please contact " +
                          std::string(supportContact()) + ".");
        failWithLine("ERROR - No file name after \"==\" on following line:");
    }
    // From here until the command ends, an input of this name that cannot be found names this
    // line. The name returned is not trimmed, whereas namedFile trims it.
    naming_.emplace(namedFile());
    return name;
}

FileNamedOnLine ControlFile::namedFile() const { return FileNamedOnLine{TRIMF(unquotedValue()), place()}; }

}  // namespace gm::core
