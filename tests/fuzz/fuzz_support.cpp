/*
 * Supports the fuzz targets: inputs are cut by splitInput, written into one temporary folder made
 * once per process, and read by a body that runOne wraps after putting the run-wide tables back to
 * their first state.
 */
#include "fuzz_support.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "core/exits.h"
#include "core/messages.h"
#include "core/units.h"
#include "gis/attrgrid.h"
#include "gis/dbf.h"
#include "gis/layers.h"
#include "gis/shp.h"
#include "platform/console.h"

namespace gm::fuzz {

namespace {
const std::string& folder() {
    // The static is built on the first call only, so every input of the process shares one folder;
    // mkdtemp fills the Xs in place.
    static const std::string path = [] {
        std::string pattern = "/tmp/gmfuzz_XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }();
    return path;
}
}  // namespace

std::string scratch(const std::string& name) { return folder() + "/" + name; }

std::string writeScratch(const std::string& name, std::string_view bytes) {
    const std::string path = scratch(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::vector<std::string_view> splitInput(const std::uint8_t* data, std::size_t size, std::size_t parts) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> pieces;
    // Stops at parts-1 cuts so the last piece keeps any later separators; resize then pads with
    // empty views, e.g. parts 3 and "a<sep>b" give "a", "b", "".
    while (pieces.size() + 1 < parts) {
        const std::size_t at = rest.find(kSeparator);
        if (at == std::string_view::npos) break;
        pieces.push_back(rest.substr(0, at));
        rest.remove_prefix(at + kSeparator.size());
    }
    pieces.push_back(rest);
    pieces.resize(parts);
    return pieces;
}

void runOne(const std::function<void()>& body) {
    // Set before the body so a fatal exit throws FatalExit, caught below, instead of ending the
    // process.
    core::setExitThrows(true);
    core::resetUnits();
    core::resetDMessages();
    platform::console().reset();
    platform::console().setInputText("");
    platform::console().startCapture();
    gis::resetGisCommon();
    gis::resetShapefileTables();
    gis::resetAttrGridState();
    gis::gisInitialise(-1, "gridmorph", "", "");
    try {
        body();
    } catch (const core::FatalExit&) {
        // The run ended through its fatal exit: an expected outcome for a broken file.
    }
    // Runs after the catch too, so a run that ended through the fatal exit still has its units
    // closed.
    core::resetUnits();
    platform::console().stopCapture();
}

}  // namespace gm::fuzz
