// Control-file lines: comment removal and the split into command and value.
#include "core/ctlines.h"

#include "core/charsets.h"
#include "core/fixedfmt.h"
#include "core/messages.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "core/units.h"

namespace gm::core {

namespace {

// The next line of the unit as the file holds it, cut to kControlLineCapacity characters (true
// when it was cut); the end of the file and a read error end the run.
bool readControlLine(int unit, std::string& line) {
    // A unit with no open file is a read error like any other.
    const platform::IoStatus status =
        unitIsOpen(unit) ? unitFile(unit).readLine(line) : platform::IoStatus::Error;
    if (status != platform::IoStatus::Ok) {
        std::string msg = status == platform::IoStatus::End
                              ? "ERROR 0202 - End-of-file encountered reading text line from file unit number"
                              : "ERROR 0201 - Reading text line from file unit number";
        appendInteger(msg, unit, 5);
        fatalMessage(msg);
    }
    const std::size_t length = line.size();
    cutInCharset(line, {}, kControlLineCapacity);
    return line.size() < length;
}

}  // namespace

bool READLINE(int unit, std::string& line) {
    readControlLine(unit, line);
    line = REMOVETABS(line);
    return !COMMENTLINE(line);
}

bool READLINE(int unit, std::string& line, std::string& asRead, bool* cut) {
    const bool wasCut = readControlLine(unit, asRead);
    if (cut != nullptr) *cut = wasCut;
    line = REMOVETABS(asRead);
    return !COMMENTLINE(line);
}

bool COMMENTLINE(std::string& line) {
    line = TRIMF(line);
    const bool comment = line.empty() || line.front() == '#' || line.front() == '!';
    const std::size_t cut = line.find_first_of("#!");
    if (cut != std::string::npos)
        line = std::string(withoutTrailingBlanks(std::string_view(line).substr(0, cut)));
    return comment;
}

bool CHECKLINE(std::string_view line, std::string_view keyword, std::string_view separator, int column,
               std::string& value, std::string& command) {
    line = withoutTrailingBlanks(line);
    // A column before the line's start means no column.
    const std::size_t col = column > 0 ? static_cast<std::size_t>(column) : 0;
    auto splitAfter = [&](std::size_t commandEnd, std::size_t valueStart) {
        commandEnd = std::min(commandEnd, line.size());
        valueStart = std::min(valueStart, line.size());
        command = std::string(withoutTrailingBlanks(line.substr(0, commandEnd)));
        value = std::string(line.substr(valueStart));
    };

    bool found = false;
    if (!withoutTrailingBlanks(separator).empty()) {
        const std::size_t p = line.find(separator);
        if (p != std::string_view::npos) {
            found = true;
            splitAfter(p, p + separator.size());
        } else if (col != 0) {
            splitAfter(col, col);
        } else {
            splitAfter(line.size(), line.size());
        }
    } else {
        splitAfter(col, col);
    }

    const bool hasCommand = !command.empty() || (col == 0 && !found);
    const bool keywordMatches = withoutTrailingBlanks(keyword) == "*" || FLAGEXISTS(command, keyword);
    return hasCommand && keywordMatches;
}

}  // namespace gm::core
