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
#include "platform/utf8.h"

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

// What a switch (a keyword that takes no value) is, as the WARNING for letters typed after it says.
struct SwitchAbout {
    std::string_view word;
    std::string_view about;
};
constexpr SwitchAbout kSwitchesAbout[] = {
    {"max", "maximum of grids"},
    {"min", "minimum of grids"},
    {"dif", "difference of two grids"},
    {"src", "no source grid"},
    {"rm_max", "resize by the maximum"},
    {"rm_min", "resize by the minimum"},
    {"rm_avg", "resize by the average"},
    {"RGB", "colours of the classes"},
    {"count", "count of wet cells"},
    {"fe", "flood extent"},
    {"nowetdry", "difference without the wet/dry test"},
    {"change", "difference where one grid is dry"},
    {"check", "check layers"},
    {"xyz", "grid from points"},
    {"fuzzy", "fuzzy map"},
    {"asc", "ASCII grid output"},
    {"flt", "binary float grid output"},
    {"conv", "grid format conversion"},
    {"multiply", "product of two grids"},
    {"grc", "classified grid with its legend"},
    {"remap", "remap onto a finer DEM"},
    {"tin", "triangulation of the remap"},
    {"nc", "netCDF time series"},
    {"b", "batch mode"},
};

std::string_view switchAbout(std::string_view word) {
    for (const SwitchAbout& s : kSwitchesAbout)
        if (s.word == word) return s.about;
    return {};
}

// A keyword whose value is the next argument reads nothing glued to it: a name glued to the flag
// ("-outfeet_m.asc") ends the run rather than the flag taking the next argument as its value; the
// advice leaves out the "=" or ":" that other programs' forms put between them ("-out=x.asc"). A
// switch reads nothing after its keyword either ("-ascii" is "-asc"): that is said once for the
// argument and the run goes on. "stat" reads its statistic from the rest of its argument.
void checkGluedText(const Keyword& k, std::string_view arg) {
    const std::string_view glued = afterKeyword(arg, k);
    if (glued.empty()) return;
    const std::string flag(arg.substr(0, k.word.size() + 1));
    if (k.value == Value::next) {
        std::string_view name = glued;
        if (name.front() == '=' || name.front() == ':') name.remove_prefix(1);
        if (name.empty()) {
            sayAfterEmptyLine("ERROR - " + core::inQuotes(core::TRIMF(arg)) + " holds no name after the " +
                              flag + " switch: its value goes after a blank, as the next argument.");
        } else {
            sayAfterEmptyLine("ERROR - " + core::inQuotes(core::TRIMF(arg)) + " holds a name glued to the " +
                              flag + " switch: its value goes after a blank, as " +
                              core::inQuotes(flag + " " + std::string(name)) + ".");
        }
        endAfterPause();
    }
    if (k.value != Value::none || k.word == "stat") return;
    const std::string_view about = switchAbout(k.word);
    sayAfterEmptyLine("WARNING - " + core::inQuotes(core::TRIMF(arg)) + " is read as \"" + flag + "\"" +
                      (about.empty() ? std::string() : " (" + std::string(about) + ")") + ": " +
                      core::inQuotes(glued) + " after it is not read.");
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

// The characters a typed name may not begin or end with: white space, which a reader cannot tell
// from nothing (a shell loop over a list saved on Windows hands each name with a carriage return,
// a list saved with a byte-order mark its first name with U+FEFF in front). Those that are control
// characters too are named so inside a name.
struct CharacterName {
    char32_t code;
    std::string_view name;
};
constexpr CharacterName kWhiteSpace[] = {
    {U' ', "a blank"},
    {U'\t', "a tab"},
    {U'\n', "a line feed"},
    {0x0B, "a vertical tab"},
    {0x0C, "a form feed"},
    {U'\r', "a carriage return"},
    {0x85, "a next-line character"},
    {0xA0, "a no-break space"},
    {0x1680, "an Ogham space mark"},
    {0x2000, "an en quad"},
    {0x2001, "an em quad"},
    {0x2002, "an en space"},
    {0x2003, "an em space"},
    {0x2004, "a three-per-em space"},
    {0x2005, "a four-per-em space"},
    {0x2006, "a six-per-em space"},
    {0x2007, "a figure space"},
    {0x2008, "a punctuation space"},
    {0x2009, "a thin space"},
    {0x200A, "a hair space"},
    {0x2028, "a line separator"},
    {0x2029, "a paragraph separator"},
    {0x202F, "a narrow no-break space"},
    {0x205F, "a medium mathematical space"},
    {0x3000, "an ideographic space"},
    {0xFEFF, "a byte-order mark"},
};
// A byte that is no part of a UTF-8 character (of a name in Windows-1252): neither white space
// nor a control character.
constexpr char32_t kNoCharacter = 0x110000;

std::string_view whiteSpaceName(char32_t code) {
    for (const CharacterName& c : kWhiteSpace)
        if (c.code == code) return c.name;
    return {};
}

// A control character of UTF-8 text: C0, DEL or C1.
constexpr bool isControlCode(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

std::string controlCharacterName(char32_t code) {
    if (const std::string_view name = whiteSpaceName(code); !name.empty()) return std::string(name);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = code == 0x1B   ? "an escape character (U+"
                       : code == 0x7F ? "a delete character (U+"
                                      : "a control character (U+";
    for (int shift = 12; shift >= 0; shift -= 4) text += kHex[(code >> shift) & 0xFu];
    return text + ")";
}

// The character of a typed name at name[k] and its length; a byte that begins no UTF-8 character
// is one character of its own (kNoCharacter).
std::size_t typedCharacterAt(std::string_view name, std::size_t k, char32_t& code) {
    const std::size_t length = platform::utf8CharacterAt(name, k, code);
    if (length > 0) return length;
    code = kNoCharacter;
    return 1;
}

// A typed name as the ERRORs about it show it: a line feed in it would break their line.
std::string shownTypedName(std::string_view name) {
    std::string shown = core::inQuotes(name);
    std::replace(shown.begin(), shown.end(), '\n', '?');
    return shown;
}

// A file name is taken as typed: one that begins or ends with white space would name another file
// once trimmed (or one that no reader tells from the name meant), one that holds a control
// character a file no one can type, one in quotes of its own (Windows' "Copy as path" pasted inside
// a shell's quotes) a file whose name holds the quotes, and an empty value names none. Each ends
// the run before anything is read.
void checkTypedName(const std::string& name, const Keyword* after) {
    // Two quotes alone (a shell's quotes inside another pair) leave no name for a switch.
    const bool quotesAlone = name == "\"\"" || name == "''";
    if (name.empty() || (quotesAlone && after != nullptr)) {
        if (after == nullptr) return;
        sayAfterEmptyLine("ERROR - The name given after the -" + std::string(after->word) +
                          " switch is empty.");
        endAfterPause();
    }
    char32_t first = kNoCharacter;
    char32_t last = kNoCharacter;
    char32_t control = kNoCharacter;
    std::size_t controlAt = 0;  // the control character's place, 1 for the first character
    std::size_t count = 0;
    for (std::size_t k = 0; k < name.size();) {
        char32_t code = kNoCharacter;
        k += typedCharacterAt(name, k, code);
        ++count;
        if (count == 1) first = code;
        last = code;
        if (controlAt == 0 && isControlCode(code)) {
            control = code;
            controlAt = count;
        }
    }
    const std::string_view lead = whiteSpaceName(first);
    const std::string_view trail = whiteSpaceName(last);
    if (!lead.empty() || !trail.empty()) {
        std::string where;
        const char* one = "one";
        if (lead == trail) {
            where = "begins and ends with " + std::string(lead);
        } else if (!lead.empty() && !trail.empty()) {
            where = "begins with " + std::string(lead) + " and ends with " + std::string(trail);
            one = "either";
        } else {
            where = lead.empty() ? "ends with " + std::string(trail) : "begins with " + std::string(lead);
        }
        sayAfterEmptyLine("ERROR - The file name " + shownTypedName(name) + " " + where +
                          ": names on the command line cannot begin or end with " + one + ".");
        endAfterPause();
    }
    if (controlAt > 0) {
        sayAfterEmptyLine("ERROR - The file name " + shownTypedName(name) + " holds " +
                          controlCharacterName(control) + " at character " +
                          core::AINTEGER8(static_cast<int64_t>(controlAt)) +
                          ": names on the command line cannot hold control characters.");
        endAfterPause();
    }
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front()) {
        sayAfterEmptyLine("ERROR - The file name " + shownTypedName(name) + " begins and ends with a " +
                          (name.front() == '"' ? "double" : "single") +
                          " quote: the quotes are part of the name; give the name without them.");
        endAfterPause();
    }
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
