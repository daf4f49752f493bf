#include "network/layernames.h"

#include "core/paths.h"
#include "core/text.h"

namespace gm::network {

std::string outputLayerName(std::string_view path, std::string_view newStart, std::initializer_list<PrefixRule> rules) {
    const std::string e = core::FILENAMEEXT(path);
    std::string rest;
    bool matched = false;
    for (const PrefixRule& r : rules) {
        if (core::ASAME(std::string_view(e).substr(0, r.tested), r.prefix)) {
            rest = e.size() > r.tested ? e.substr(r.tested) : std::string();
            matched = true;
            break;
        }
    }
    if (!matched) rest = core::FILENAME(path);
    std::string name(core::withoutTrailingBlanks(core::FILEFOLDERPATH(path)));
    name += newStart;
    name += core::withoutTrailingBlanks(rest);
    return name;
}

}  // namespace gm::network
