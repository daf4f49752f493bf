#include "driver/arguments.h"

#include <string_view>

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

// Applies the first keyword that the flag matches.
void applyFlag(OperationOptions& o, const std::string& arg) {
    const Keyword* k = findKeyword(arg);
    if (k == nullptr) {
        sayAfterEmptyLine("ERROR - Incorrect flag specified: " + core::inQuotes(core::TRIMF(arg)));
        endAfterPause();
    }
    k->apply(o, arg);
    if (k->value == Value::next) o.pending = k;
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
        // The whole argument is the value of the option that waits for it.
        if (o.pending != nullptr) {
            const Keyword* waiting = o.pending;
            o.pending = nullptr;
            waiting->take(o, core::TRIMF(arg));
            continue;
        }
        if (isFlagArgument(arg)) {
            // A multi-byte en dash counts as one lead character.
            if (arg.compare(0, kEnDashUtf8.size(), kEnDashUtf8) == 0) arg.replace(0, 3, "-");
            applyFlag(o, arg);
            continue;
        }
        addTypedName(o, core::TRIMF(arg));
    }
}

}  // namespace gm::driver
