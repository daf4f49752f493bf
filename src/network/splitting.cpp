#include "network/splitting.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "core/charsets.h"
#include "core/exits.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "network/snapping.h"

namespace gm::network {
namespace {

void resetLine(NetworkLineRecord& l) {
    l.Ignore.assign(1, 'F');
    l.US_Invert = -99999.0f;
    l.DS_Invert = -99999.0f;
    l.Form_Loss = 0.0f;
    l.pBlockage = 0.0f;
    l.Inlet_Type.clear();
    l.Conn_1D_2D.clear();
    l.connector = false;
    l.repeatSaid = false;
}

struct Splitter {
    NetworkLineTable& network;
    // The full name each line was given before the cut to 12 characters, and its set.
    std::vector<std::string> fullNames;
    std::vector<core::LayerCharset> nameSets;

    // Line `count` + 1, grown into the table (reset) when the allocation holds no more.
    NetworkLineRecord& nextLine() {
        ++network.count;
        if (static_cast<int>(network.lines.size()) < network.count) {
            network.lines.emplace_back();
            resetLine(network.lines.back());
        }
        return network.line(network.count);
    }
    void dropLine() { --network.count; }

    void fromBranch(NetworkLineRecord& l, const BranchRecord& b, const std::string& fullName, int from,
                    int to) {
        // Cut between two letters of the branch layer's set.
        l.ID = core::prefixInCharset(fullName, b.charset, kLineIdWidth);
        fullNames.resize(static_cast<std::size_t>(network.count));
        fullNames.back() = fullName;
        nameSets.resize(fullNames.size());
        nameSets.back() = b.charset;
        l.Type = b.channel_type;
        l.UCS = b.ucs;
        l.n_or_n_F = b.roughness;
        l.layer_index = b.layer_index;
        l.nvert = to - from + 1;
        l.x.assign(b.x.begin() + (from - 1), b.x.begin() + to);
        l.y.assign(b.y.begin() + (from - 1), b.y.begin() + to);
    }

    // Whether the stretch of vertices from..to of the branch, its last vertex at (endX, endY), has
    // no length: every vertex at the place of the first (within the snapping window).
    static bool noLength(const BranchRecord& b, int from, int to, double endX, double endY) {
        const double x0 = b.x[static_cast<std::size_t>(from - 1)],
                     y0 = b.y[static_cast<std::size_t>(from - 1)];
        for (int v = from + 1; v < to; ++v) {
            if (!inSnapWindow(x0, y0, b.x[static_cast<std::size_t>(v - 1)],
                              b.y[static_cast<std::size_t>(v - 1)]))
                return false;
        }
        return inSnapWindow(x0, y0, endX, endY);
    }

    // The place of a split point along its branch: at `vertex` when `along` is 0, else inside the
    // segment after it, `along` from it.
    struct Place {
        int vertex = 1;
        double along = 0.0;
        bool operator<(const Place& o) const {
            return vertex != o.vertex ? vertex < o.vertex : along < o.along;
        }
    };

    // The places of the branch's split points, from its vertices as read: at the vertex that
    // snapping found the meeting on, or inside the segment that ends at cross_vertex.
    static std::vector<Place> placesOf(const BranchRecord& b) {
        std::vector<Place> places(static_cast<std::size_t>(b.n_cross));
        for (std::size_t e = 0; e < places.size(); ++e) {
            const int k = b.cross_vertex[e];
            const bool atVertex =
                b.cross_on_vertex[e] || (e < b.cross_at_vertex.size() && b.cross_at_vertex[e]);
            if (atVertex && k >= 1 && k <= b.nvert) {
                places[e] = {k, 0.0};
            } else if (atVertex || k < 2 || k > b.nvert) {
                core::sayAfterEmptyLine("ERROR  Should not be here, determining next chainage.");
                core::EXITS();
            } else {
                const double x0 = b.x[static_cast<std::size_t>(k - 2)],
                             y0 = b.y[static_cast<std::size_t>(k - 2)];
                places[e] = {k - 1, std::hypot(b.cross_x[e] - x0, b.cross_y[e] - y0)};
            }
        }
        return places;
    }

    // Cut when a split point lies at neither end of the branch (a split point at an end makes no
    // line), or when there are more than two.
    static bool isCut(const BranchRecord& b) {
        if (b.n_cross == 0) return false;
        if (b.n_cross > 2) return true;
        for (const Place& p : placesOf(b)) {
            if (p.along != 0.0 || (p.vertex != 1 && p.vertex != b.nvert)) return true;
        }
        return false;
    }

    void cut(BranchRecord& b) {
        const std::string base(core::withoutTrailingBlanks(b.name));
        const int first = network.count + 1;
        int s = 1;
        const int n = b.n_cross;
        // Split points are taken in their order along the branch (split points at one place in
        // the order found), from the places of the vertices as read: a split inside a segment
        // moves the vertex before it.
        const std::vector<Place> places = placesOf(b);
        std::vector<int> order(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
        std::stable_sort(order.begin(), order.end(), [&](int a, int c) {
            return places[static_cast<std::size_t>(a)] < places[static_cast<std::size_t>(c)];
        });
        std::size_t last = 0, prev = 0;
        for (int j = 1; j <= n; ++j) {
            NetworkLineRecord& l = nextLine();
            if (j > 1) prev = last;
            last = static_cast<std::size_t>(order[static_cast<std::size_t>(j - 1)]);
            const Place p = places[last];
            const bool atVertex = p.along == 0.0;
            const int k = atVertex ? p.vertex : p.vertex + 1;
            const double endX = atVertex ? b.x[static_cast<std::size_t>(k - 1)] : b.cross_x[last];
            const double endY = atVertex ? b.y[static_cast<std::size_t>(k - 1)] : b.cross_y[last];
            // No line at the branch's start; none at its end for a section vertex there (the rest
            // is the last line); none on the split point before (the next starts where the last
            // ended).
            if ((atVertex && k == 1) || (atVertex && k == b.nvert && b.cross_on_vertex[last]) ||
                noLength(b, s, k, endX, endY)) {
                dropLine();
                continue;
            }
            const std::string name = j == 1 ? base + "_0" : base + "_" + chainageText(b.cross_chainage[prev]);
            fromBranch(l, b, name, s, k);
            if (atVertex) {
                s = k;
            } else {
                l.x.back() = endX;
                l.y.back() = endY;
                b.x[static_cast<std::size_t>(k - 2)] = endX;
                b.y[static_cast<std::size_t>(k - 2)] = endY;
                s = k - 1;
            }
        }
        // The rest; a rest of no length (the last split point within the window of the branch's
        // end) goes to the line before, so that the branch's last line ends at its last vertex
        // (a branch whose every stretch has no length still gives its one line).
        if (network.count < first || !noLength(b, s, b.nvert, b.x.back(), b.y.back())) {
            NetworkLineRecord& rest = nextLine();
            fromBranch(rest, b, base + "_" + chainageText(b.cross_chainage[last]), s, b.nvert);
        } else {
            NetworkLineRecord& l = network.line(network.count);
            l.x.insert(l.x.end(), b.x.begin() + s, b.x.begin() + b.nvert);
            l.y.insert(l.y.end(), b.y.begin() + s, b.y.begin() + b.nvert);
            l.nvert = static_cast<int>(l.x.size());
        }

        const int lines = network.count - first + 1;
        float share = 0.0f;
        if (b.form_loss > 0.0001f) {
            share = b.form_loss / static_cast<float>(lines);
        } else if (b.form_loss < 0.0001f) {
            share = std::fabs(b.form_loss);
        }
        for (int i = first; i <= network.count; ++i) network.line(i).Form_Loss = share;
    }

    // The chainage of a split point in a line name: truncated, at least five digits.
    static std::string chainageText(float chainage) {
        const double t = std::trunc(static_cast<double>(chainage));
        const std::int32_t v = t >= 2147483647.0    ? 2147483647
                               : t <= -2147483648.0 ? -2147483647 - 1
                                                    : static_cast<std::int32_t>(t);
        return core::AINTEGERPREC0(v, 5);
    }

    // Names cut to 12 characters that now stand for different full names (on the console in
    // UTF-8, each from the set of its layer).
    void warnRepeatedNames() {
        std::map<std::string, std::vector<std::string>> byId;
        for (std::size_t i = 0; i < fullNames.size(); ++i) {
            if (fullNames[i].empty()) continue;
            std::vector<std::string>& full = byId[core::textInUtf8(network.lines[i].ID, nameSets[i])];
            const std::string name = core::textInUtf8(fullNames[i], nameSets[i]);
            if (std::find(full.begin(), full.end(), name) == full.end()) full.push_back(name);
        }
        std::string listed;
        for (const auto& [id, full] : byId) {
            if (full.size() < 2) continue;
            listed += listed.empty() ? "" : ", ";
            listed += "\"" + id + "\" (";
            for (std::size_t k = 0; k < full.size(); ++k) listed += (k ? ", " : "") + full[k];
            listed += ")";
        }
        if (listed.empty()) return;
        for (std::size_t i = 0; i < fullNames.size(); ++i) {
            if (fullNames[i].empty()) continue;
            const auto at = byId.find(core::textInUtf8(network.lines[i].ID, nameSets[i]));
            network.lines[i].repeatSaid = at != byId.end() && at->second.size() >= 2;
        }
        core::sayAfterEmptyLine("WARNING - Network line names cut to 12 characters repeat: " + listed);
    }
};

}  // namespace

void xs_allocate_network(NetworkLineTable& network, const BranchTable& branches,
                         const XConnectorTable& connectors) {
    core::sayAfterEmptyLine("Allocating memory for storing 1d_nwk data...");
    const int extent = connectors.count + branches.piece_count;
    network.lines.assign(static_cast<std::size_t>(std::max(extent, 0)), NetworkLineRecord{});
    network.count = 0;
    core::say("    Done.");
    core::sayAfterEmptyLine("Allocating memory for storing 1d_nwk coordinates...");
    core::say("    Done.");
}

void xs_split_network(BranchTable& branches, NetworkLineTable& network, const XConnectorTable& connectors) {
    for (NetworkLineRecord& l : network.lines) resetLine(l);
    network.count = 0;
    core::sayAfterEmptyLine("Splitting branch data into network...");
    Splitter splitter{network, {}, {}};
    for (int bi = 1; bi <= branches.count; ++bi) {
        BranchRecord& b = branches.branch(bi);
        if (Splitter::isCut(b)) {
            splitter.cut(b);
        } else {
            NetworkLineRecord& l = splitter.nextLine();
            splitter.fromBranch(l, b, std::string(core::withoutTrailingBlanks(b.name)), 1, b.nvert);
        }
    }
    splitter.warnRepeatedNames();
    core::say("    Finished splitting branch data into network.");
    core::sayAfterEmptyLine("Writing \"X\" connectors.");
    for (int c = 1; c <= connectors.count; ++c) {
        const XConnectorRecord& x = connectors.connector(c);
        NetworkLineRecord& l = splitter.nextLine();
        l.connector = true;
        l.Type.assign(1, 'X');
        l.ID.clear();
        l.UCS.assign(1, 'F');
        l.n_or_n_F = 0.0f;
        l.nvert = x.nvert;
        l.x.assign(x.x.begin(), x.x.begin() + x.nvert);
        l.y.assign(x.y.begin(), x.y.begin() + x.nvert);
        l.layer_index = x.layer_index;
    }
    core::say("    Finished writing connectors");
}

}  // namespace gm::network
