/*
 * Gives the cross-section and branch tables per-layer lists addressed from 1, and resets the
 * tables before a run. Writable accessors grow a list to hold layer k, so setting layer 3's name
 * on an empty list makes three entries. Read-only accessors return an empty value for an index
 * outside the list.
 */
#include "network/records.h"

#include <algorithm>

#include "core/exits.h"
#include "core/numbers.h"
#include "core/say.h"
#include "geometry/geometry.h"

namespace gm::network {
namespace {

template <class T>
T& grownEntry(std::vector<T>& list, int k) {
    // An index below 1 is taken as 1, so k of 0 or -2 reaches the first entry.
    const std::size_t at = static_cast<std::size_t>(std::max(k, 1));
    if (list.size() < at) list.resize(at);
    return list[at - 1];
}

template <class T>
T entryOr(const std::vector<T>& list, int k) {
    // The list is never grown here, so reading an unset layer leaves the table unchanged.
    return k >= 1 && k <= static_cast<int>(list.size()) ? list[static_cast<std::size_t>(k - 1)] : T();
}

}  // namespace

std::string& CrossSectionTable::layerName(int k) { return grownEntry(layer_name, k); }
std::string& CrossSectionTable::layerFolder(int k) { return grownEntry(layer_folder, k); }
std::string CrossSectionTable::folderOf(int k) const { return entryOr(layer_folder, k); }
core::LayerCharset& CrossSectionTable::layerCharset(int k) { return grownEntry(layer_charset, k); }
core::LayerCharset CrossSectionTable::charsetOf(int k) const { return entryOr(layer_charset, k); }
std::string& BranchTable::layerName(int k) { return grownEntry(layer_name, k); }
core::LayerCharset& BranchTable::layerCharset(int k) { return grownEntry(layer_charset, k); }
core::LayerCharset BranchTable::charsetOf(int k) const { return entryOr(layer_charset, k); }

void xs_init_sections(CrossSectionTable& table) {
    core::sayAfterEmptyLine("Initialising cross-section array...");
    // Entries are cleared but the list keeps its size; each section is set to split and extract by
    // default.
    for (CrossSectionRecord& r : table.sections) {
        r.name.clear();
        r.xs_type.clear();
        r.flags.clear();
        for (std::string& c : r.column) c.clear();
        r.split_tf = true;
        r.extract_tf = true;
    }
    table.count = 0;
    table.layer_count = 0;
    core::say("   Done.");
}

void xs_init_branches(BranchTable& table) {
    core::sayAfterEmptyLine("Initialising branches...");
    table.count = 0;
    table.max_vertices = -1;
    core::say("   Done.");
}

void capacityExceeded(std::string_view message, int capacity) {
    // The capacity is appended straight after the message's last character, then the run ends.
    core::sayAfterEmptyLine(std::string(message) + core::AINTEGER(capacity));
    core::EXITS();
}

void boundingBox(const std::vector<double>& x, const std::vector<double>& y, int n, double& xmin,
                 double& ymin, double& xmax, double& ymax) {
    const geometry::BoundingBox<double> box =
        geometry::boundingBox(x, y, n, {kEmptyMin, kEmptyMax, kEmptyMin, kEmptyMax});
    xmin = box.xmin;
    ymin = box.ymin;
    xmax = box.xmax;
    ymax = box.ymax;
}

}  // namespace gm::network
