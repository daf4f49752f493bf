#include "driver/arguments.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "driver/console_lines.h"
#include "driver/keywords.h"
#include "driver/options.h"
#include "platform/dirs.h"
#include "platform/files.h"

namespace gm::driver {

namespace {

constexpr std::size_t kArgumentCapacity = 1000;
const std::string_view kEnDashUtf8 = "\xE2\x80\x93";

// Whether a flag asks for the help screen as other programs' do ("--help", "-help", "-h"),
// which no keyword is.
bool asksForHelp(const std::string& arg) {
    const std::string word = core::LOWERCASE(core::TRIMF(arg));
    const std::size_t from = std::min(word.find_first_not_of('-', 1), word.size());
    const std::string_view rest = std::string_view(word).substr(from);
    return rest == "help" || rest == "h";
}

// The text of a flag after its lead character and keyword, without trailing blanks.
std::string_view afterKeyword(std::string_view arg, const Keyword& k) {
    arg = core::withoutTrailingBlanks(arg);
    return arg.size() > k.word.size() + 1 ? arg.substr(k.word.size() + 1) : std::string_view{};
}

// A keyword whose value is the next argument reads nothing glued to it: a name glued to the flag
// ("-outfeet_m.asc") ends the run rather than the flag taking the next argument as its value. A
// flag read as "-b" reads nothing after its "b" either: that is said and the run goes on.
void checkGluedText(const Keyword& k, std::string_view arg) {
    const std::string_view glued = afterKeyword(arg, k);
    if (glued.empty()) return;
    const std::string_view flag = arg.substr(0, k.word.size() + 1);
    if (k.value == Value::next) {
        sayAfterEmptyLine("ERROR - " + core::inQuotes(core::TRIMF(arg)) + " holds a name glued to the " +
                          std::string(flag) + " switch: its value goes after a blank, as " +
                          core::inQuotes(std::string(flag) + " " + std::string(glued)) + ".");
        endAfterPause();
    }
    if (k.word == "b") {
        sayAfterEmptyLine("WARNING - " + core::inQuotes(core::TRIMF(arg)) + " is read as \"" +
                          std::string(flag) + "\" (batch mode): " + core::inQuotes(glued) +
                          " after it is not read.");
    }
}

// Applies the first keyword that the flag matches.
void applyFlag(OperationOptions& o, const std::string& arg) {
    const Keyword* k = findKeyword(arg);
    if (k == nullptr) {
        sayAfterEmptyLine("ERROR - Incorrect flag specified: " + core::inQuotes(core::TRIMF(arg)));
        if (asksForHelp(arg)) say("   gridmorph without arguments shows the help screen.");
        endAfterPause();
    }
    checkGluedText(*k, arg);
    k->apply(o, arg);
    if (k->value == Value::next)
        o.pending = k;
    else
        o.flagsGiven.push_back(k);
}

// A file name is taken as typed: one that begins or ends with a blank would name another file
// once trimmed, and an empty value names none. Either ends the run before anything is read.
void checkTypedName(const std::string& name, const Keyword* after) {
    const bool lead = !name.empty() && name.front() == ' ';
    const bool trail = !name.empty() && name.back() == ' ';
    if (name.empty() && after != nullptr) {
        sayAfterEmptyLine("ERROR - The name given after the -" + std::string(after->word) +
                          " switch is empty.");
        endAfterPause();
    }
    if (!lead && !trail) return;
    const char* where = lead && trail ? "begins and ends" : lead ? "begins" : "ends";
    sayAfterEmptyLine("ERROR - The file name " + core::inQuotes(name) + " " + where +
                      " with a blank: names on the command line cannot begin or end with one.");
    endAfterPause();
}

// An argument longer than the buffer is read as its first kArgumentCapacity characters: said, with
// what is left out when that is short enough to show.
void warnArgumentCut(const std::string& full, std::size_t position) {
    constexpr std::size_t kShownLength = 100;
    const std::string_view leftOut = std::string_view(full).substr(kArgumentCapacity);
    std::string text = "WARNING - Argument " + core::AINTEGER8(static_cast<int64_t>(position)) + " holds " +
                       core::AINTEGER8(static_cast<int64_t>(full.size())) + " characters, more than the " +
                       core::AINTEGER8(static_cast<int64_t>(kArgumentCapacity)) +
                       " an argument holds: only its first " +
                       core::AINTEGER8(static_cast<int64_t>(kArgumentCapacity)) + " are read";
    if (leftOut.size() <= kShownLength) text += ", and " + core::inQuotes(leftOut) + " is left out";
    sayAfterEmptyLine(text + ".");
}

}  // namespace

bool isFlagArgument(const std::string& arg) {
    if (arg.empty()) return false;
    unsigned char c = static_cast<unsigned char>(arg[0]);
    if (c == '-' || c == 0x96) return true;
    if (arg.compare(0, kEnDashUtf8.size(), kEnDashUtf8) == 0) return true;
    if (c != '/') return false;
    // On this system "/" also begins absolute paths: it leads a flag only in an argument that
    // holds no other "/" and names nothing that exists.
    if (arg.find('/', 1) != std::string::npos) return false;
    return !platform::fileExists(arg) && !platform::folderExists(arg);
}

bool batchRequested(const std::vector<std::string>& args) {
    bool valueNext = false;
    for (const std::string& full : args) {
        std::string arg = full.substr(0, kArgumentCapacity);
        if (valueNext) {
            valueNext = false;
            continue;
        }
        if (!isFlagArgument(arg)) continue;
        if (arg.compare(0, kEnDashUtf8.size(), kEnDashUtf8) == 0) arg.replace(0, 3, "-");
        const Keyword* k = findKeyword(arg);
        if (k == nullptr) continue;
        if (k->word == "b") return true;
        valueNext = k->value == Value::next;
    }
    return false;
}

void readArguments(const std::vector<std::string>& args, OperationOptions& o) {
    for (std::size_t k = 0; k < args.size(); ++k) {
        o.argumentIndex = static_cast<int>(k) + 1;
        std::string arg = args[k].substr(0, kArgumentCapacity);
        if (args[k].size() > kArgumentCapacity) warnArgumentCut(args[k], k + 1);
        // The whole argument is the value of the option that waits for it.
        if (o.pending != nullptr) {
            const Keyword* waiting = o.pending;
            o.pending = nullptr;
            checkTypedName(arg, waiting);
            waiting->take(o, core::TRIMF(arg));
            o.flagsGiven.push_back(waiting);
            continue;
        }
        if (isFlagArgument(arg)) {
            // A multi-byte en dash counts as one lead character.
            if (arg.compare(0, kEnDashUtf8.size(), kEnDashUtf8) == 0) arg.replace(0, 3, "-");
            applyFlag(o, arg);
            continue;
        }
        checkTypedName(arg, nullptr);
        addTypedName(o, core::TRIMF(arg));
    }
}

}  // namespace gm::driver
