// Names of the layers the generator writes, built from the path P of the layer read: the folder
// of P, a new start, and a rest: E (the file name of P with its extension) after a recognised
// prefix, or else the file name of P without folder and extension.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace gm::network {

// A prefix of E replaced by the new start: the first `tested` characters of E equal `prefix` by
// ASAME (case, quotes, tabs and leading blanks ignored); the rest is E from character tested+1.
struct PrefixRule {
    std::string_view prefix;
    std::size_t tested;
};

std::string outputLayerName(std::string_view path, std::string_view newStart,
                            std::initializer_list<PrefixRule> rules);

// Notes, just before it is opened, a layer that the generator writes in this run (`what` such as
// "1d_xs" or "1d_nwk"); a layer written to the files of one written earlier in the run replaces
// it, and the run says so: "WARNING - The <what> layer <name> replaces the <earlier what> layer
// written to the same file earlier in this run.".
void noteLayerWritten(std::string_view name, std::string_view what);
// Back to the start of the run: no layer noted (for tests).
void resetWrittenLayers();

// Ends the run, before the layer is opened, when an object of `vertices` vertices would not fit
// one object of a written layer: "ERROR - <object> of layer <name> has <n> vertices; ...".
void refuseOversizedObject(int vertices, std::string_view object, std::string_view layerName);

}  // namespace gm::network
