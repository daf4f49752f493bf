// GIS layers in the forms GIS tools give them, beside the spreadsheet forms: a point saved as a
// multipoint of one point, a polyline (or each) as a multiple polyline of one section, a region's
// ring left open (no closing vertex), an axis-aligned rectangular region written as a MapInfo
// Rect, a number attribute left empty in the .mid or NULL in the .dbf, a MIF whose coordinates are
// stored less a displacement its header's Transform line adds back, and the layer written again by
// ogr2ogr in its own format or converted between MIF/MID and a shapefile. Each README example that
// reads a layer runs over copies of examples/data with each layer it reads so rewritten: it ends as
// over the layer as shipped (the same status, console text and outputs), or a WARNING or ERROR
// names the layer; a layer that holds the same objects written otherwise (a Transform, a multiple
// polyline of one section) ends as shipped. It never writes other outputs with nothing said, and a
// failed run says ERROR. With every layer it reads moved well off the grids, an example names a
// layer in a WARNING or ERROR, is refused, or writes outputs as whole as over the layers as shipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/readme_examples.h"
#include "support/testutil.h"

namespace gmtest {
namespace {

namespace fs = std::filesystem;

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// The blank-separated words of a line.
std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(" \t", at)) != std::string::npos) {
        const std::size_t end = line.find_first_of(" \t", at);
        out.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    return out;
}

// ---- The layers an example reads ----

// A layer an example reads: its file under the copy's top folder, and the control file (under the
// top folder too) that names it, or "" when the command line names it.
struct Layer {
    fs::path file;
    std::string named;  // the name as the command or the control file writes it
    fs::path control;
};

bool isLayerName(const std::string& name) {
    const std::string ext = lower(fs::path(name).extension().string());
    return ext == ".mif" || ext == ".shp";
}

std::vector<Layer> layersOf(const Example& example) {
    const fs::path top = dataPath("../../examples/data");
    const fs::path folder = fs::path(example.folder);
    std::vector<Layer> layers;
    for (const std::string& word : words(example.command)) {
        if (isLayerName(word)) {
            layers.push_back({folder / word, word, {}});
            continue;
        }
        const std::string ext = lower(fs::path(word).extension().string());
        if (ext != ".egc" && ext != ".dmg" && ext != ".txt") continue;
        const fs::path control = top / folder / word;
        if (!fs::is_regular_file(control)) continue;
        for (const std::string& line : linesOf(readFile(control.string()))) {
            const std::size_t eq = line.find("==");
            if (eq == std::string::npos || lower(line.substr(0, eq)).find("gis") == std::string::npos)
                continue;
            const std::string name = trimmed(line.substr(eq + 2));
            if (isLayerName(name)) layers.push_back({folder / name, name, folder / word});
        }
    }
    return layers;
}

// The README examples that read a GIS layer.
std::vector<Example> examplesWithLayers() {
    std::vector<Example> out;
    for (const Example& e : readmeExamples())
        if (!layersOf(e).empty()) out.push_back(e);
    return out;
}

// ---- A layer's files and the forms ----

// The files of a layer by extension (".mif", ".mid" or ".shp", ".shx", ".dbf", ...).
using Files = std::map<std::string, std::string>;

// How a run over a rewritten layer must end: as over the layer as shipped, or a WARNING or ERROR
// names the layer; as over the layer as shipped, whatever the console says (the layer holds the
// same objects, only written otherwise); or as over the layer in the form `Variant::like`, an
// earlier form of the same layer.
enum class Must { asShippedOrSaid, asShipped, asOther };

// The layer rewritten by a form: what the test lists show, the layer's new file name ("" for the
// same) and its files, which replace or join those of the layer. A layer written by GDAL declares
// its own character set and projection, which the outputs of the program echo. A number left
// empty is that of `attribute`, and `zero` is the layer with 0 in its place.
struct Variant {
    std::string label;
    std::string renamed;
    Files files;
    bool byGdal = false;
    std::string attribute;
    Files zero;
    Must must = Must::asShippedOrSaid;
    std::string like;  // the label of the other form, for Must::asOther
};

// The attributes to which the program gives an empty value the meaning of 0: a rainfall factor, a
// building's multiplier, a breakline's dZ and width, -na's minimum level, and a branch's roughness
// and form loss (an empty one is that of the branch before it, 0 for the first; the example
// layers hold one branch).
bool emptyMeansZero(const std::string& attribute) {
    for (const char* name : {"f1", "f2", "n", "flc", "mult", "dz", "width", "min_level"})
        if (lower(attribute) == name) return true;
    return false;
}

// ---- MIF/MID ----

bool isMifNumberType(const std::string& type) {
    const std::string t = lower(type);
    return t == "float" || t == "integer" || t == "smallint" || t == "largeint" || t.starts_with("decimal");
}

// The index of the "Data" line of a MIF, or lines.size().
std::size_t dataLine(const std::vector<std::string>& lines) {
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lower(trimmed(lines[k])) == "data") return k;
    return lines.size();
}

// The names and types of the columns of a MIF, in order.
std::vector<std::pair<std::string, std::string>> mifColumns(const std::vector<std::string>& lines) {
    std::vector<std::pair<std::string, std::string>> types;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto w = wordsOf(lines[k]);
        if (w.size() != 2 || lower(w[0]) != "columns") continue;
        const int n = std::stoi(w[1]);
        for (int c = 1; c <= n && k + c < lines.size(); ++c) {
            const auto field = wordsOf(lines[k + c]);
            if (field.size() >= 2) types.emplace_back(field[0], field[1]);
        }
        break;
    }
    return types;
}

// The object lines of a MIF whose first word is `keyword` (ignoring case), after "Data".
std::vector<std::size_t> objectLines(const std::vector<std::string>& lines, const std::string& keyword) {
    std::vector<std::size_t> at;
    for (std::size_t k = dataLine(lines) + 1; k < lines.size(); ++k) {
        const auto w = wordsOf(lines[k]);
        if (!w.empty() && lower(w[0]) == keyword) at.push_back(k);
    }
    return at;
}

// The second object of a kind (the first when it is the only one), so that a run that passes over
// it still has others of its kind.
std::optional<std::size_t> secondOrOnly(const std::vector<std::size_t>& at) {
    if (at.empty()) return std::nullopt;
    return at.size() > 1 ? at[1] : at[0];
}

// A point of a MIF as a multipoint of that one point, as QGIS saves a point layer of a GeoPackage.
std::optional<Files> mifMultipoint(const Files& layer) {
    auto lines = linesOf(layer.at(".mif"));
    const auto at = secondOrOnly(objectLines(lines, "point"));
    if (!at) return std::nullopt;
    const auto w = wordsOf(lines[*at]);
    lines[*at] = "Multipoint 1";
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*at) + 1, w[1] + " " + w[2]);
    Files out = layer;
    out[".mif"] = joined(lines);
    return out;
}

// A polyline "Pline N" as "Pline Multiple 1" with its one section of N vertices; with `every`,
// each polyline of the layer so (as ogr2ogr -nlt PROMOTE_TO_MULTI writes them), none when the
// layer holds one.
std::optional<Files> mifPlineMultiple(const Files& layer, bool every) {
    const auto lines = linesOf(layer.at(".mif"));
    std::vector<std::size_t> plines;
    for (const std::size_t k : objectLines(lines, "pline"))
        if (wordsOf(lines[k]).size() == 2 && lower(wordsOf(lines[k])[1]) != "multiple") plines.push_back(k);
    if (every && plines.size() < 2) return std::nullopt;
    const auto one = secondOrOnly(plines);
    if (!one) return std::nullopt;
    if (!every) plines = {*one};
    std::vector<std::string> out;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (std::find(plines.begin(), plines.end(), k) == plines.end()) {
            out.push_back(lines[k]);
            continue;
        }
        out.push_back("Pline Multiple 1");
        out.push_back("  " + wordsOf(lines[k])[1]);
    }
    Files files = layer;
    files[".mif"] = joined(out);
    return files;
}

// A region's rings: for each, the line of its vertex count.
std::vector<std::size_t> ringCountLines(const std::vector<std::string>& lines, std::size_t region) {
    std::vector<std::size_t> rings;
    const int n = std::stoi(wordsOf(lines[region])[1]);
    std::size_t k = region + 1;
    for (int r = 0; r < n && k < lines.size(); ++r) {
        rings.push_back(k);
        k += 1 + static_cast<std::size_t>(std::stoi(trimmed(lines[k])));
    }
    return rings;
}

// The vertex of a coordinate line as two numbers.
std::pair<double, double> vertexOf(const std::string& line) {
    const auto w = wordsOf(line);
    return {std::stod(w.at(0)), std::stod(w.at(1))};
}

// Every ring of every region of a MIF without its closing vertex, its count one lower.
std::optional<Files> mifRingsLeftOpen(const Files& layer) {
    const auto lines = linesOf(layer.at(".mif"));
    std::vector<bool> dropped(lines.size(), false);
    std::map<std::size_t, int> counts;
    for (const std::size_t region : objectLines(lines, "region")) {
        for (const std::size_t ring : ringCountLines(lines, region)) {
            const int n = std::stoi(trimmed(lines[ring]));
            if (n < 4 || vertexOf(lines[ring + 1]) != vertexOf(lines[ring + static_cast<std::size_t>(n)]))
                continue;
            counts[ring] = n - 1;
            dropped[ring + static_cast<std::size_t>(n)] = true;
        }
    }
    if (counts.empty()) return std::nullopt;
    std::vector<std::string> out;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (dropped[k]) continue;
        out.push_back(counts.contains(k) ? "  " + std::to_string(counts[k]) : lines[k]);
    }
    Files files = layer;
    files[".mif"] = joined(out);
    return files;
}

// Every region of one ring of four sides along the axes as the Rect of its corners, as MapInfo's
// rectangle tool writes it.
std::optional<Files> mifRects(const Files& layer) {
    const auto lines = linesOf(layer.at(".mif"));
    std::map<std::size_t, std::pair<std::size_t, std::string>> rects;  // region line -> (lines, Rect)
    for (const std::size_t region : objectLines(lines, "region")) {
        const auto rings = ringCountLines(lines, region);
        if (rings.size() != 1 || std::stoi(trimmed(lines[rings[0]])) != 5) continue;
        std::vector<std::pair<double, double>> v;
        for (std::size_t k = 1; k <= 5; ++k) v.push_back(vertexOf(lines[rings[0] + k]));
        bool alongAxes = v[0] == v[4];
        for (std::size_t k = 0; k < 4; ++k)
            alongAxes = alongAxes && ((v[k].first == v[k + 1].first) != (v[k].second == v[k + 1].second));
        if (!alongAxes) continue;
        const auto [xmin, xmax] = std::minmax({v[0].first, v[1].first, v[2].first});
        const auto [ymin, ymax] = std::minmax({v[0].second, v[1].second, v[2].second});
        // The corners as the region writes them.
        auto text = [&](double value, bool x) {
            for (std::size_t k = 0; k < 4; ++k)
                if ((x ? v[k].first : v[k].second) == value)
                    return wordsOf(lines[rings[0] + 1 + k])[x ? 0 : 1];
            return std::string();
        };
        rects[region] = {2 + 5, "Rect " + text(xmin, true) + " " + text(ymin, false) + " " +
                                    text(xmax, true) + " " + text(ymax, false)};
    }
    if (rects.empty()) return std::nullopt;
    std::vector<std::string> out;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto rect = rects.find(k);
        if (rect == rects.end()) {
            out.push_back(lines[k]);
            continue;
        }
        out.push_back(rect->second.second);
        k += rect->second.first - 1;
    }
    Files files = layer;
    files[".mif"] = joined(out);
    return files;
}

// A count of a MIF (a number of vertices, sections or rings), or -1 when the word is none.
int countOf(const std::string& word) {
    int n = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), n);
    return error == std::errc() && end == word.data() + word.size() && n >= 0 ? n : -1;
}

// Where a coordinate pair of a MIF stands: its line and the word of its x (its y the next word).
struct PairAt {
    std::size_t line;
    std::size_t word;
};

// Every coordinate pair of the objects of a MIF: points, lines, polylines (of one or several
// sections), regions' rings, multipoints, rectangles (rounded or not), ellipses, arcs and the
// centres of regions. None when an object is of another kind (a text, a collection) or is not
// written as this reads it (a vertex line of other than two numbers).
std::optional<std::vector<PairAt>> mifPairs(const std::vector<std::string>& lines) {
    std::vector<PairAt> pairs;
    std::size_t k = dataLine(lines) + 1;
    // The count on the line after k, and k moved onto it.
    auto nextCount = [&]() {
        if (++k >= lines.size()) return -1;
        const auto w = wordsOf(lines[k]);
        return w.size() == 1 ? countOf(w[0]) : -1;
    };
    // The `n` vertex lines after k, and k moved onto the last.
    auto vertices = [&](int n) {
        for (int v = 0; v < n; ++v) {
            if (++k >= lines.size() || wordsOf(lines[k]).size() != 2) return false;
            pairs.push_back({k, 0});
        }
        return n >= 0;
    };
    for (; k < lines.size(); ++k) {
        const auto w = wordsOf(lines[k]);
        if (w.empty()) continue;
        const std::string key = lower(w[0]);
        bool read = true;
        if (key == "pen" || key == "brush" || key == "symbol" || key == "smooth" || key == "none") {
            continue;
        } else if (key == "point" || key == "center") {
            read = w.size() >= 3;
            pairs.push_back({k, 1});
        } else if (key == "line" || key == "rect" || key == "roundrect" || key == "ellipse" || key == "arc") {
            read = w.size() >= 5;
            pairs.push_back({k, 1});
            pairs.push_back({k, 3});
        } else if (key == "multipoint") {
            read = w.size() == 2 && vertices(countOf(w[1]));
        } else if (key == "pline" && w.size() == 3 && lower(w[1]) == "multiple") {
            const int sections = countOf(w[2]);
            read = sections >= 0;
            for (int s = 0; read && s < sections; ++s) read = vertices(nextCount());
        } else if (key == "pline") {
            read = w.size() <= 2 && vertices(w.size() == 2 ? countOf(w[1]) : nextCount());
        } else if (key == "region") {
            const int rings = w.size() == 2 ? countOf(w[1]) : -1;
            read = rings >= 0;
            for (int r = 0; read && r < rings; ++r) read = vertices(nextCount());
        } else {
            read = false;
        }
        if (!read) return std::nullopt;
    }
    return pairs;
}

// A plain decimal number's text ("-12.50") with the whole number `add` added, written with as
// many decimals, so exactly; none for another text (an exponent, too many digits).
std::optional<std::string> decimalPlus(const std::string& text, long long add) {
    std::size_t k = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) k = 1;
    long long scaled = 0;
    int digits = 0;
    int decimals = -1;
    for (; k < text.size(); ++k) {
        if (text[k] == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(text[k])) || ++digits > 15) return std::nullopt;
        scaled = scaled * 10 + (text[k] - '0');
        if (decimals >= 0) ++decimals;
    }
    if (digits == 0 || decimals > 9 || add > 100'000'000 || add < -100'000'000) return std::nullopt;
    long long scale = 1;
    for (int d = 0; d < decimals; ++d) scale *= 10;
    const long long sum = (negative ? -scaled : scaled) + add * scale;
    std::string out = std::to_string(sum < 0 ? -sum : sum);
    if (decimals > 0) {
        if (out.size() <= static_cast<std::size_t>(decimals))
            out.insert(0, static_cast<std::size_t>(decimals) + 1 - out.size(), '0');
        out.insert(out.size() - static_cast<std::size_t>(decimals), ".");
    }
    return (sum < 0 ? "-" : "") + out;
}

double numberOf(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// The MIF with each coordinate pair's words given by `to` (from x and y), and `header` (when not
// "") added to its header after the CoordSys line, or before the Columns line when there is none;
// none when a pair or an object is of a form `to` or mifPairs does not take. The header line
// takes the place of the empty line after "Data", if any, so that messages name objects' lines
// alike.
using PairTo =
    std::function<std::optional<std::pair<std::string, std::string>>(const std::string&, const std::string&)>;
std::optional<Files> mifPairsTo(const Files& layer, const PairTo& to, const std::string& header) {
    auto lines = linesOf(layer.at(".mif"));
    const auto pairs = mifPairs(lines);
    if (!pairs || pairs->empty()) return std::nullopt;
    for (const PairAt& at : *pairs) {
        std::string& line = lines[at.line];
        auto w = wordsOf(line);
        if (at.word + 1 >= w.size()) return std::nullopt;
        const auto xy = to(w[at.word], w[at.word + 1]);
        if (!xy) return std::nullopt;
        w[at.word] = xy->first;
        w[at.word + 1] = xy->second;
        std::string rebuilt = line.substr(0, line.find_first_not_of(" \t"));
        for (std::size_t j = 0; j < w.size(); ++j) rebuilt += (j ? " " : "") + w[j];
        line = rebuilt;
    }
    if (!header.empty()) {
        const std::size_t data = dataLine(lines);
        std::optional<std::size_t> at;
        for (std::size_t j = 0; j < data; ++j) {
            const std::string word = lower(trimmed(lines[j]).substr(0, 8));
            if (word == "coordsys") at = j + 1;
            if (word.starts_with("columns") && !at) at = j;
        }
        if (!at) return std::nullopt;
        // In the place of the empty line after "Data", when there is one, so that every object
        // keeps its line number.
        if (data + 1 < lines.size() && trimmed(lines[data + 1]).empty())
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(data) + 1);
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*at), header);
    }
    Files files = layer;
    files[".mif"] = joined(lines);
    return files;
}

// The MIF with a header line "Transform 1, 1, DX, DY" and every coordinate less DX and DY, which a
// reader adds back (x = stored x * 1 + DX): DX and DY the layer's least x and y down to a whole
// kilometre, so that every coordinate is written exactly and reads back as the same number. None
// when one would not (too many digits to write exactly, or a stored value that does not give
// the same number back once DX or DY is added).
std::optional<Files> mifWithTransform(const Files& layer) {
    const auto lines = linesOf(layer.at(".mif"));
    const auto pairs = mifPairs(lines);
    if (!pairs || pairs->empty()) return std::nullopt;
    double least[2] = {HUGE_VAL, HUGE_VAL};
    for (const PairAt& at : *pairs) {
        const auto w = wordsOf(lines[at.line]);
        for (std::size_t j = 0; j < 2; ++j) least[j] = std::min(least[j], numberOf(w.at(at.word + j)));
    }
    if (!(std::fabs(least[0]) < 1e8 && std::fabs(least[1]) < 1e8)) return std::nullopt;
    const long long dx = static_cast<long long>(std::floor(least[0] / 1000)) * 1000;
    const long long dy = static_cast<long long>(std::floor(least[1] / 1000)) * 1000;
    auto less = [](const std::string& text, long long d) -> std::optional<std::string> {
        const auto stored = decimalPlus(text, -d);
        if (!stored || numberOf(*stored) + static_cast<double>(d) != numberOf(text)) return std::nullopt;
        return stored;
    };
    return mifPairsTo(
        layer,
        [&](const std::string& x,
            const std::string& y) -> std::optional<std::pair<std::string, std::string>> {
            const auto sx = less(x, dx);
            const auto sy = less(y, dy);
            if (!sx || !sy) return std::nullopt;
            return std::pair{*sx, *sy};
        },
        "Transform 1, 1, " + std::to_string(dx) + ", " + std::to_string(dy));
}

// How far the layer moved east is taken: 50 km, well off every grid of the examples.
constexpr long long kMovedEast = 50'000;

// The MIF with every x 50 km further east.
std::optional<Files> mifMovedEast(const Files& layer) {
    return mifPairsTo(
        layer,
        [](const std::string& x, const std::string& y) -> std::optional<std::pair<std::string, std::string>> {
            const auto moved = decimalPlus(x, kMovedEast);
            if (!moved) return std::nullopt;
            return std::pair{*moved, y};
        },
        "");
}

// The cells of a .mid line (delimiter ","; quoted texts keep their commas).
std::vector<std::string> midCells(const std::string& line) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted)
            cells.emplace_back();
        else
            cells.back() += c;
    }
    return cells;
}

// For each number column of the layer, its cell of the second object (the first when it is the only
// one) left empty.
std::vector<Variant> midEmptyCells(const Files& layer) {
    const auto columns = mifColumns(linesOf(layer.at(".mif")));
    const auto rows = linesOf(layer.at(".mid"));
    std::vector<Variant> out;
    if (rows.empty()) return out;
    const std::size_t row = rows.size() > 1 ? 1 : 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        auto cells = midCells(rows[row]);
        if (!isMifNumberType(columns[c].second) || c >= cells.size() || trimmed(cells[c]).empty()) continue;
        auto with = [&](const std::string& value) {
            cells[c] = value;
            std::string line;
            for (std::size_t k = 0; k < cells.size(); ++k) line += (k ? "," : "") + cells[k];
            auto edited = rows;
            edited[row] = line;
            Files files = layer;
            files[".mid"] = joined(edited);
            return files;
        };
        Variant v{columns[c].first + " of object " + std::to_string(row + 1) + " left empty in the .mid",
                  "",
                  with(""),
                  false,
                  columns[c].first,
                  with("0"),
                  Must::asShippedOrSaid,
                  ""};
        out.push_back(v);
    }
    return out;
}

// ---- Shapefile ----

std::uint32_t littleAt(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k)
        v = (v << 8) | static_cast<unsigned char>(b.at(at + static_cast<std::size_t>(k)));
    return v;
}

std::uint32_t bigAt(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
        v = (v << 8) | static_cast<unsigned char>(b.at(at + static_cast<std::size_t>(k)));
    return v;
}

void putLittle(std::string& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b[at + static_cast<std::size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

void putBig(std::string& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b[at + static_cast<std::size_t>(k)] = static_cast<char>((v >> (8 * (3 - k))) & 0xFF);
}

// Every ring of every polygon record (type 5) without its closing vertex, with the .shx rebuilt.
std::optional<Files> shpRingsLeftOpen(const Files& layer) {
    const std::string& shp = layer.at(".shp");
    if (shp.size() < 100 || littleAt(shp, 32) != 5) return std::nullopt;
    std::string out = shp.substr(0, 100);
    std::string shx = shp.substr(0, 100);
    bool changed = false;
    for (std::size_t at = 100; at + 8 <= shp.size();) {
        const std::size_t length = 2 * std::size_t{bigAt(shp, at + 4)};
        std::string content = shp.substr(at + 8, length);
        at += 8 + length;
        if (content.size() >= 44 && littleAt(content, 0) == 5) {
            const std::size_t parts = littleAt(content, 36);
            const std::size_t points = littleAt(content, 40);
            std::vector<std::size_t> starts;
            for (std::size_t p = 0; p < parts; ++p) starts.push_back(littleAt(content, 44 + 4 * p));
            starts.push_back(points);
            const std::size_t xy = 44 + 4 * parts;
            std::string kept;
            std::vector<std::uint32_t> newStarts;
            for (std::size_t p = 0; p < parts; ++p) {
                newStarts.push_back(static_cast<std::uint32_t>(kept.size() / 16));
                const std::string ring =
                    content.substr(xy + 16 * starts[p], 16 * (starts[p + 1] - starts[p]));
                const bool closed = ring.size() >= 64 && ring.compare(0, 16, ring, ring.size() - 16, 16) == 0;
                kept += closed ? ring.substr(0, ring.size() - 16) : ring;
                changed = changed || closed;
            }
            std::string record = content.substr(0, 44);
            putLittle(record, 40, static_cast<std::uint32_t>(kept.size() / 16));
            for (const std::uint32_t s : newStarts) {
                record += std::string(4, '\0');
                putLittle(record, record.size() - 4, s);
            }
            content = record + kept;
        }
        std::string head(8, '\0');
        std::memcpy(head.data(), shp.data() + at - 8 - length, 4);
        putBig(head, 4, static_cast<std::uint32_t>(content.size() / 2));
        std::string index(8, '\0');
        putBig(index, 0, static_cast<std::uint32_t>(out.size() / 2));
        putBig(index, 4, static_cast<std::uint32_t>(content.size() / 2));
        shx += index;
        out += head + content;
    }
    if (!changed) return std::nullopt;
    putBig(out, 24, static_cast<std::uint32_t>(out.size() / 2));
    putBig(shx, 24, static_cast<std::uint32_t>(shx.size() / 2));
    Files files = layer;
    files[".shp"] = out;
    files[".shx"] = shx;
    return files;
}

// The little-endian double at a byte of a shapefile, and one put there.
double doubleAt(const std::string& b, std::size_t at) {
    std::uint64_t bits = 0;
    for (int k = 7; k >= 0; --k)
        bits = (bits << 8) | static_cast<unsigned char>(b.at(at + static_cast<std::size_t>(k)));
    return std::bit_cast<double>(bits);
}

void putDouble(std::string& b, std::size_t at, double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int k = 0; k < 8; ++k)
        b.at(at + static_cast<std::size_t>(k)) = static_cast<char>((bits >> (8 * k)) & 0xFF);
}

// The shapefile with every x 50 km further east: each point's and each record's box, and the
// box of the layer in the headers of the .shp and the .shx. None for a kind of record this does
// not move (a multipatch).
std::optional<Files> shpMovedEast(const Files& layer) {
    std::string shp = layer.at(".shp");
    std::string shx = layer.at(".shx");
    if (shp.size() < 100 || shx.size() < 100) return std::nullopt;
    const auto east = static_cast<double>(kMovedEast);
    auto move = [&](std::size_t at) { putDouble(shp, at, doubleAt(shp, at) + east); };
    for (std::size_t at = 100; at + 8 <= shp.size();) {
        const std::size_t content = at + 8;
        at = content + 2 * std::size_t{bigAt(shp, content - 4)};
        if (at > shp.size() || at < content + 4) return std::nullopt;
        const std::uint32_t type = littleAt(shp, content);
        if (type == 0) continue;
        if (type == 1 || type == 11 || type == 21) {
            move(content + 4);
            continue;
        }
        const bool multipoint = type == 8 || type == 18 || type == 28;
        const bool parts = type == 3 || type == 5 || type == 13 || type == 15 || type == 23 || type == 25;
        if (!multipoint && !parts) return std::nullopt;
        move(content + 4);   // the box's least x
        move(content + 20);  // and its greatest
        const std::size_t points = littleAt(shp, content + (multipoint ? 36 : 40));
        const std::size_t first =
            content + (multipoint ? 40 : 44 + 4 * std::size_t{littleAt(shp, content + 36)});
        if (first + 16 * points > at) return std::nullopt;
        for (std::size_t p = 0; p < points; ++p) move(first + 16 * p);
    }
    for (const std::size_t at : {std::size_t{36}, std::size_t{52}}) {
        move(at);
        putDouble(shx, at, doubleAt(shp, at));
    }
    Files files = layer;
    files[".shp"] = shp;
    files[".shx"] = shx;
    return files;
}

// For each number field (N or F) of the .dbf, its value in the second record (the first when it
// is the only one) made NULL: the field filled with asterisks, as GDAL and QGIS write it.
std::vector<Variant> dbfNulls(const Files& layer) {
    const std::string& dbf = layer.at(".dbf");
    std::vector<Variant> out;
    if (dbf.size() < 32) return out;
    const std::size_t records = littleAt(dbf, 4);
    const std::size_t headerLength = static_cast<unsigned char>(dbf[8]) | static_cast<unsigned char>(dbf[9])
                                                                              << 8;
    const std::size_t recordLength = static_cast<unsigned char>(dbf[10]) | static_cast<unsigned char>(dbf[11])
                                                                               << 8;
    if (records == 0) return out;
    const std::size_t record = records > 1 ? 1 : 0;
    std::size_t offset = 1;  // the deletion flag
    for (std::size_t field = 32; field + 32 <= headerLength && dbf[field] != '\r'; field += 32) {
        const char type = dbf[field + 11];
        const std::size_t width = static_cast<unsigned char>(dbf[field + 16]);
        const std::size_t at = headerLength + record * recordLength + offset;
        offset += width;
        if ((type != 'N' && type != 'F') || at + width > dbf.size() || trimmed(dbf.substr(at, width)).empty())
            continue;
        const std::string name = dbf.substr(field, std::min<std::size_t>(11, dbf.find('\0', field) - field));
        Variant v{name + " of record " + std::to_string(record + 1) + " NULL",
                  "",
                  layer,
                  false,
                  name,
                  layer,
                  Must::asShippedOrSaid,
                  ""};
        v.files[".dbf"].replace(at, width, width, '*');
        v.zero[".dbf"].replace(at, width, std::string(width - 1, ' ') + "0");
        out.push_back(v);
    }
    return out;
}

// ---- Checks of the rewritten layers by GDAL ----

// A layer and the layer rewritten from it, whose x GDAL must read `east` further east and each
// other coordinate as it reads that of the layer (exactly, with `east` 0).
struct Rewritten {
    Files from;
    Files to;
    double east = 0;
};

// That GDAL reads each rewritten layer as the layer it was rewritten from, its x `east` further
// east; nothing checked without a Python with GDAL.
void expectGdalReads(const std::vector<Rewritten>& rewritten) {
    const std::string python = pythonWithGdal();
    if (python.empty() || rewritten.empty()) return;
    static const char* const kScript = R"(
import sys
from osgeo import ogr
ogr.UseExceptions()
def coords(name):
    out = []
    for layer in ogr.Open(name):
        for f in layer:
            pts = []
            # GDAL (3.6) reads a multipoint's y with the Transform's x displacement: its y is not
            # compared.
            multi = f.GetGeometryRef() is not None and f.GetGeometryRef().GetGeometryName() == 'MULTIPOINT'
            def walk(h):
                if h.GetGeometryCount() == 0:
                    pts.extend((h.GetX(k), 0 if multi else h.GetY(k)) for k in range(h.GetPointCount()))
                for k in range(h.GetGeometryCount()):
                    walk(h.GetGeometryRef(k))
            if f.GetGeometryRef() is not None:
                walk(f.GetGeometryRef())
            out.append(pts)
    return out
args = sys.argv[1:]
for k in range(0, len(args), 3):
    a, b, east = coords(args[k]), coords(args[k + 1]), float(args[k + 2])
    same = len(a) == len(b) and all(len(p) == len(q) for p, q in zip(a, b))
    for p, q in zip(a, b):
        for (x, y), (u, v) in zip(p, q):
            near = u == x if east == 0 else abs(u - x - east) < 1e-6
            same = same and near and v == y
    if not same:
        print('%s is not read as %s with x %g further east:\n%r\n%r' % (args[k + 1], args[k], east, a, b))
)";
    TempDir dir;
    std::vector<std::string> args = {"-c", kScript};
    for (std::size_t k = 0; k < rewritten.size(); ++k) {
        for (const auto* files : {&rewritten[k].from, &rewritten[k].to}) {
            const std::string stem = (files == &rewritten[k].from ? "from" : "to") + std::to_string(k);
            for (const auto& [ext, bytes] : *files) writeFile((dir.path() / (stem + ext)).string(), bytes);
            args.push_back((dir.path() / (stem + (files->contains(".mif") ? ".mif" : ".shp"))).string());
        }
        args.push_back(std::to_string(rewritten[k].east));
    }
    const RunResult r = runProgram(python, args, dir.str(), 60);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "") << "a rewritten layer is not read by GDAL as the layer it was rewritten from";
}

// ---- GDAL ----

// The layer written by ogr2ogr in `driver`'s format as `name` (a file name beside the layer), with
// further arguments; its files by extension, or none when ogr2ogr failed.
Files byOgr(const fs::path& layer, const std::string& driver, const std::string& name,
            const std::vector<std::string>& more = {}) {
    TempDir dir;
    std::vector<std::string> args = {"-f", driver, (dir.path() / name).string(), layer.string()};
    args.insert(args.end(), more.begin(), more.end());
    const RunResult made = runProgram(toolPath("ogr2ogr"), args, dir.str(), 60);
    EXPECT_EQ(made.status, 0) << made.out;
    Files files;
    if (made.status != 0) return files;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().stem() == fs::path(name).stem())
            files[entry.path().extension().string()] = readFile(entry.path().string());
    return files;
}

// The geometry type a shapefile of the layer's records takes as a multi-type.
std::string multiType(const std::string& shp) {
    switch (littleAt(shp, 32) % 10) {
        case 1: return "MULTIPOINT";
        case 3: return "MULTILINESTRING";
        case 5: return "MULTIPOLYGON";
    }
    return "";
}

// How many kinds of object (points, lines, regions) a MIF holds.
int mifKinds(const std::string& mif) {
    const auto lines = linesOf(mif);
    const auto any = [&](std::initializer_list<const char*> keywords) {
        for (const char* k : keywords)
            if (!objectLines(lines, k).empty()) return 1;
        return 0;
    };
    return any({"point", "multipoint"}) + any({"line", "pline"}) + any({"region", "rect"});
}

// ---- Every form of a layer ----

Files filesOf(const fs::path& layer) {
    Files files;
    const std::vector<std::string> exts = lower(layer.extension().string()) == ".mif"
                                              ? std::vector<std::string>{".mif", ".mid"}
                                              : std::vector<std::string>{".shp", ".shx", ".dbf"};
    for (const std::string& ext : exts) {
        fs::path file = layer;
        file.replace_extension(ext);
        files[ext] = readFile(file.string());
    }
    return files;
}

std::vector<Variant> formsOf(const fs::path& layer) {
    const Files shipped = filesOf(layer);
    const bool mif = shipped.contains(".mif");
    std::vector<Variant> out;
    auto add = [&](const std::string& label, const std::optional<Files>& files,
                   Must must = Must::asShippedOrSaid, const std::string& like = "") {
        if (files) out.push_back({label, "", *files, false, "", {}, must, like});
    };
    std::vector<Rewritten> rewritten;
    if (mif) {
        const auto multipoint = mifMultipoint(shipped);
        const auto pline = mifPlineMultiple(shipped, false);
        const auto everyPline = mifPlineMultiple(shipped, true);
        const auto rects = mifRects(shipped);
        add("a point as a multipoint of one point", multipoint);
        add("a polyline as a multiple polyline of one section", pline, Must::asShipped);
        add("every polyline as a multiple polyline of one section", everyPline, Must::asShipped);
        add("rings left open", mifRingsLeftOpen(shipped));
        add("rectangles as Rect", rects);
        for (Variant& v : midEmptyCells(shipped)) out.push_back(std::move(v));
        // A Transform, over the layer and over its objects in their other forms.
        const auto transformed = mifWithTransform(shipped);
        add("the layer with a Transform", transformed, Must::asShipped);
        if (transformed) rewritten.push_back({shipped, *transformed});
        const std::vector<std::pair<std::string, std::optional<Files>>> forms = {
            {"a point as a multipoint of one point", multipoint},
            {everyPline ? "every polyline as a multiple polyline of one section"
                        : "a polyline as a multiple polyline of one section",
             everyPline ? everyPline : pline},
            {"rectangles as Rect", rects}};
        for (const auto& [label, form] : forms) {
            if (!form) continue;
            const auto both = mifWithTransform(*form);
            add(label + ", with a Transform", both, Must::asOther, label);
            if (both) rewritten.push_back({*form, *both});
        }
    } else {
        add("rings left open", shpRingsLeftOpen(shipped));
        for (Variant& v : dbfNulls(shipped)) out.push_back(std::move(v));
    }
    expectGdalReads(rewritten);
    if (!haveTool("ogr2ogr")) return out;
    const std::string stem = layer.stem().string();
    auto byGdal = [&](const std::string& label, const std::string& renamed, const Files& files,
                      Must must = Must::asShippedOrSaid, const std::string& like = "") {
        out.push_back({label, renamed, files, true, "", {}, must, like});
    };
    if (mif) {
        byGdal("written again by ogr2ogr", "", byOgr(layer, "MapInfo File", stem + ".mif"));
        // A shapefile holds objects of one kind.
        if (mifKinds(shipped.at(".mif")) == 1)
            byGdal("converted to a shapefile by ogr2ogr", stem + ".shp",
                   byOgr(layer, "ESRI Shapefile", stem + ".shp"));
    } else {
        byGdal("written again by ogr2ogr as multi-parts", "",
               byOgr(layer, "ESRI Shapefile", stem + ".shp", {"-nlt", multiType(shipped.at(".shp"))}));
        byGdal("converted to MIF/MID by ogr2ogr", stem + ".mif", byOgr(layer, "MapInfo File", stem + ".mif"));
        // A line layer's objects as multiple polylines of one section each, as it must end alike.
        if (multiType(shipped.at(".shp")) == "MULTILINESTRING")
            byGdal("converted to MIF/MID by ogr2ogr as multiple polylines", stem + ".mif",
                   byOgr(layer, "MapInfo File", stem + ".mif", {"-nlt", "PROMOTE_TO_MULTI"}), Must::asOther,
                   "converted to MIF/MID by ogr2ogr");
    }
    return out;
}

// ---- The runs ----

// Whether a WARNING or ERROR line of the console names the layer (by one of its files), on that
// line or on the few lines that go with it.
bool saidOfTheLayer(const std::string& console, const std::string& stem) {
    const auto lines = linesOf(console);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (!lines[k].starts_with("WARNING") && !lines[k].starts_with("ERROR")) continue;
        for (std::size_t j = k; j < std::min(lines.size(), k + 5); ++j)
            for (const char* ext : {".mif", ".mid", ".shp", ".shx", ".dbf", ".prj", ".cpg"})
                if (contains(lower(lines[j]), lower(stem) + ext)) return true;
    }
    return false;
}

std::string replacedAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// An example run over a copy whose layer is `files`, named `renamed` when that is not "".
Outcome runWithLayer(const Example& example, const Layer& layer, const Files& files,
                     const std::string& renamed) {
    Example run = example;
    std::string named = layer.named;
    if (!renamed.empty()) {
        named = (fs::path(layer.named).parent_path() / renamed).string();
        if (layer.control.empty()) {
            std::vector<std::string> w = words(example.command);
            std::replace(w.begin(), w.end(), layer.named, named);
            run.command.clear();
            for (const std::string& word : w) run.command += (run.command.empty() ? "" : " ") + word;
        }
    }
    Outcome ran = runOverCopy(run, [&](const fs::path& data) {
        const fs::path file = data / layer.file;
        for (const auto& [ext, bytes] : files) {
            fs::path to = file.parent_path() / (renamed.empty() ? file.filename() : fs::path(renamed));
            writeFile(to.replace_extension(ext).string(), bytes);
        }
        if (!layer.control.empty() && named != layer.named) {
            const std::string control = (data / layer.control).string();
            writeFile(control, replacedAll(readFile(control), "== " + layer.named, "== " + named));
        }
    });
    // The console names the layer as the run was given it.
    if (!renamed.empty())
        ran.result.out = replacedAll(ran.result.out, renamed, layer.file.filename().string());
    return ran;
}

// An example run over a copy whose layers are rewritten, each to its files.
Outcome runWithLayers(const Example& example, const std::vector<std::pair<Layer, Files>>& layers) {
    return runOverCopy(example, [&](const fs::path& data) {
        for (const auto& [layer, files] : layers) {
            for (const auto& [ext, bytes] : files) {
                fs::path to = data / layer.file;
                writeFile(to.replace_extension(ext).string(), bytes);
            }
        }
    });
}

// The WARNING and ERROR lines of a console text, in order.
std::string messageLines(const std::string& console) {
    std::string out;
    for (const std::string& line : linesOf(console))
        if (line.starts_with("WARNING") || line.starts_with("ERROR")) out += line + "\n";
    return out;
}

bool isGisFile(const std::map<std::string, std::string>& outputs, const std::string& name) {
    const std::string ext = lower(fs::path(name).extension().string());
    if (ext == ".prj") return outputs.contains(fs::path(name).replace_extension(".shp").string());
    return ext == ".mif" || ext == ".mid" || ext == ".shp" || ext == ".shx" || ext == ".dbf" || ext == ".cpg";
}

// Outputs as they compare over a layer written by GDAL: without what they echo of the layer's
// header (a layer's .prj and .cpg, a MIF's Charset and CoordSys lines); with `gisToo` false,
// without the GIS layers at all.
std::map<std::string, std::string> comparable(const std::map<std::string, std::string>& outputs,
                                              bool gisToo) {
    std::map<std::string, std::string> out;
    for (const auto& [name, bytes] : outputs) {
        const std::string ext = lower(fs::path(name).extension().string());
        if (isGisFile(outputs, name) && (!gisToo || ext == ".cpg")) continue;
        if (ext == ".prj" && isGisFile(outputs, name)) continue;
        if (ext != ".mif") {
            out[name] = bytes;
            continue;
        }
        std::string kept;
        for (const std::string& line : linesOf(bytes))
            if (!line.starts_with("Charset ") && !line.starts_with("CoordSys ")) kept += line + "\n";
        out[name] = kept;
    }
    return out;
}

// The objects of every GIS layer among the outputs as GDAL reads them, whatever their format, one
// line each (the kind and vertices of the geometry, the attribute values), sorted; "" when there
// is no Python with GDAL.
std::string gisObjects(const std::map<std::string, std::string>& outputs) {
    const std::string python = pythonWithGdal();
    if (python.empty()) return "";
    TempDir dir;
    for (const auto& [name, bytes] : outputs) {
        fs::create_directories((dir.path() / name).parent_path());
        writeFile((dir.path() / name).string(), bytes);
    }
    static const char* const kScript = R"(
import os, sys
from osgeo import ogr
ogr.UseExceptions()
def num(v):
    return '%.3f' % v if isinstance(v, (int, float)) else (v or '').strip()
rows = []
for root, _, names in os.walk(sys.argv[1]):
    for name in names:
        if os.path.splitext(name)[1].lower() not in ('.mif', '.shp'):
            continue
        for layer in ogr.Open(os.path.join(root, name)):
            for f in layer:
                g = f.GetGeometryRef()
                shape = ''
                if g is not None:
                    pts = []
                    def walk(h):
                        if h.GetGeometryCount() == 0:
                            pts.extend('%.2f %.2f' % (h.GetX(k), h.GetY(k)) for k in range(h.GetPointCount()))
                        for k in range(h.GetGeometryCount()):
                            walk(h.GetGeometryRef(k))
                    walk(g)
                    shape = '%d:%s' % (g.GetDimension(), ','.join(pts))
                rows.append(shape + ' | ' + ' | '.join(num(f.GetField(k)) for k in range(f.GetFieldCount())))
print('\n'.join(sorted(rows)))
)";
    const RunResult r = runProgram(python, {"-c", kScript, dir.str()}, dir.str(), 60);
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
}

// Whether a run over a rewritten layer ends as over the layer as shipped: the same status, WARNING
// and ERROR lines and outputs (over a layer written by GDAL, what the outputs echo of its header
// aside; over one converted to the other format, the outputs that are no GIS layer, and the objects
// of those that are). The rest of the console shows the layer as it stands (its size, fields and
// projection).
// The WARNING and ERROR lines but those that say a layer written in the other format than the
// layer its projection came from carries no projection (which a converted layer may give).
std::string messageLinesBesideProjections(const std::string& console) {
    std::string out;
    for (const std::string& line : linesOf(messageLines(console)))
        if (!contains(line, " carries no projection: the projection read from ")) out += line + "\n";
    return out;
}

bool asShipped(const Outcome& ran, const Outcome& shipped, const Variant& variant) {
    if (ran.result.status != shipped.result.status) return false;
    const bool sameFormat = variant.renamed.empty();
    if (sameFormat ? messageLines(ran.result.out) != messageLines(shipped.result.out)
                   : messageLinesBesideProjections(ran.result.out) !=
                         messageLinesBesideProjections(shipped.result.out))
        return false;
    if (!variant.byGdal) return ran.outputs == shipped.outputs;
    if (comparable(ran.outputs, sameFormat) != comparable(shipped.outputs, sameFormat)) return false;
    return sameFormat || gisObjects(ran.outputs) == gisObjects(shipped.outputs);
}

// ---- No-data in the outputs ----

// How many values an output holds and how many of them are no-data.
struct Tally {
    std::size_t values = 0;
    std::size_t noData = 0;
};

// The no-data markers of tables: -9999, -99999, 99999 and -999 (the NODATA_value of the example
// grids), and NaN; in a grid, its own NODATA_value too.
bool isNoData(double value, double grid = -9999) {
    return std::isnan(value) || value == -9999 || value == -99999 || value == 99999 || value == -999 ||
           value == grid;
}

// The number that is the whole of a word, if it is one.
std::optional<double> numberIn(const std::string& word) {
    if (word.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    if (end != word.c_str() + word.size()) return std::nullopt;
    return value;
}

// The words of a text split at blanks, line ends, commas, semicolons, quotes and brackets.
std::vector<std::string> tokensOf(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (const char c : text + " ") {
        if (std::strchr(" \t\r\n,;\"()", c) == nullptr) {
            word += c;
        } else if (!word.empty()) {
            out.push_back(word);
            word.clear();
        }
    }
    return out;
}

// The value of a header key of a grid's text (.asc or .hdr), if it has it.
std::optional<double> headerValue(const std::string& text, const std::string& key) {
    for (const std::string& line : linesOf(text)) {
        const auto w = wordsOf(line);
        if (w.size() >= 2 && lower(w[0]) == key) return numberIn(w[1]);
    }
    return std::nullopt;
}

// The values of a .dbf's number fields (a NULL, blank or asterisks, is no-data).
Tally dbfTally(const std::string& dbf) {
    Tally tally;
    if (dbf.size() < 32) return tally;
    const std::size_t records = littleAt(dbf, 4);
    const std::size_t headerLength =
        static_cast<unsigned char>(dbf[8]) | std::size_t{static_cast<unsigned char>(dbf[9])} << 8;
    const std::size_t recordLength =
        static_cast<unsigned char>(dbf[10]) | std::size_t{static_cast<unsigned char>(dbf[11])} << 8;
    for (std::size_t r = 0; r < records && headerLength + (r + 1) * recordLength <= dbf.size(); ++r) {
        std::size_t offset = 1;
        for (std::size_t field = 32; field + 32 <= headerLength && dbf[field] != '\r'; field += 32) {
            const char type = dbf[field + 11];
            const std::size_t width = static_cast<unsigned char>(dbf[field + 16]);
            const std::string cell = trimmed(dbf.substr(headerLength + r * recordLength + offset, width));
            offset += width;
            if (type != 'N' && type != 'F') continue;
            const auto value = numberIn(cell);
            ++tally.values;
            if (!value || isNoData(*value)) ++tally.noData;
        }
    }
    return tally;
}

// The values of an output: a grid's cells (.asc, .flt with its .hdr), the data of a netCDF file
// as ncdump prints them ("_" for a fill value; none without ncdump), a .dbf's number fields, and
// the numbers of any other text (tables, MIF/MID); none in a shapefile's geometry and index and
// in projection, character-set and grid header files.
Tally tallyOf(const std::map<std::string, std::string>& outputs, const std::string& name) {
    const std::string& bytes = outputs.at(name);
    const std::string ext = lower(fs::path(name).extension().string());
    Tally tally;
    if (ext == ".shp" || ext == ".shx" || ext == ".prj" || ext == ".cpg" || ext == ".hdr") return tally;
    if (ext == ".dbf") return dbfTally(bytes);
    if (ext == ".flt") {
        const auto header = outputs.find(fs::path(name).replace_extension(".hdr").string());
        const std::string hdr = header == outputs.end() ? "" : header->second;
        const double noData = headerValue(hdr, "nodata_value").value_or(-9999);
        const bool msb = contains(lower(hdr), "msbfirst");
        for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
            std::uint32_t bits = msb ? bigAt(bytes, at) : littleAt(bytes, at);
            ++tally.values;
            if (isNoData(std::bit_cast<float>(bits), noData)) ++tally.noData;
        }
        return tally;
    }
    std::string text = bytes;
    double gridNoData = -9999;
    if (ext == ".asc") {
        gridNoData = headerValue(bytes, "nodata_value").value_or(-9999);
        std::string cells;
        for (const std::string& line : linesOf(bytes)) {
            const auto w = wordsOf(line);
            if (w.empty() || !std::isalpha(static_cast<unsigned char>(w[0][0]))) cells += line + "\n";
        }
        text = cells;
    } else if (ext == ".nc") {
        if (!haveTool("ncdump")) return tally;
        TempDir dir;
        writeFile((dir.path() / "out.nc").string(), bytes);
        const RunResult dump = runProgram(toolPath("ncdump"), {"out.nc"}, dir.str(), 60);
        EXPECT_EQ(dump.status, 0) << dump.out;
        const std::size_t data = dump.out.find("\ndata:");
        text = data == std::string::npos ? "" : dump.out.substr(data);
    }
    for (const std::string& word : tokensOf(text)) {
        const auto value = numberIn(word);
        if (word == "_" || (value && isNoData(*value, gridNoData))) ++tally.noData;
        if (word == "_" || value) ++tally.values;
    }
    return tally;
}

// Whether a run has written the outputs of the run over the layers as shipped, each with as many
// values and no more of them no-data; else `why` says where not.
bool noMoreNoData(const Outcome& ran, const Outcome& shipped, std::string& why) {
    for (const auto& [name, bytes] : shipped.outputs)
        if (!ran.outputs.contains(name)) why += name + " not written\n";
    for (const auto& [name, bytes] : ran.outputs) {
        if (!shipped.outputs.contains(name)) {
            why += name + " written, not over the layers as shipped\n";
            continue;
        }
        const Tally now = tallyOf(ran.outputs, name);
        const Tally then = tallyOf(shipped.outputs, name);
        if (now.values != then.values || now.noData > then.noData)
            why += name + ": " + std::to_string(now.values) + " values, " + std::to_string(now.noData) +
                   " no-data (as shipped " + std::to_string(then.values) + ", " +
                   std::to_string(then.noData) + ")\n";
    }
    return why.empty();
}

// Where a run ends otherwise than another: its status, WARNING and ERROR lines and outputs.
std::string differences(const Outcome& ran, const Outcome& other) {
    std::string out;
    if (ran.result.status != other.result.status)
        out += "status " + std::to_string(ran.result.status) + ", not " +
               std::to_string(other.result.status) + "\n";
    if (messageLines(ran.result.out) != messageLines(other.result.out))
        out += "messages:\n" + messageLines(ran.result.out) + "not:\n" + messageLines(other.result.out);
    for (const auto& [name, bytes] : other.outputs) {
        const auto now = ran.outputs.find(name);
        if (now == ran.outputs.end())
            out += name + " not written\n";
        else if (now->second != bytes)
            out += name + " differs\n";
    }
    for (const auto& [name, bytes] : ran.outputs)
        if (!other.outputs.contains(name)) out += name + " written too\n";
    return out;
}

class ReadmeExampleOverLayerForms : public ::testing::TestWithParam<Example> {};

TEST_P(ReadmeExampleOverLayerForms, RunsAsShippedOrNamesTheLayer) {
    const Example& example = GetParam();
    const Outcome shipped = runOverCopy(example, {});
    ASSERT_FALSE(shipped.result.timedOut) << shipped.result.out;
    EXPECT_EQ(shipped.result.status, 0) << shipped.result.out;
    for (const Layer& layer : layersOf(example)) {
        const std::string stem = layer.file.stem().string();
        std::map<std::string, Outcome> ranOver;  // the runs over the forms of the layer, by label
        for (const Variant& variant : formsOf(dataPath("../../examples/data") / layer.file)) {
            SCOPED_TRACE(layer.file.string() + ": " + variant.label);
            if (variant.files.empty()) continue;  // ogr2ogr failed, said above
            const Outcome& ran = ranOver[variant.label] =
                runWithLayer(example, layer, variant.files, variant.renamed);
            ASSERT_FALSE(ran.result.timedOut) << ran.result.out;
            EXPECT_NE(ran.result.status, -1) << ran.result.out;
            if (ran.result.status != 0) {
                EXPECT_TRUE(contains(ran.result.out, "ERROR")) << ran.result.out;
            }
            if (variant.must == Must::asShipped) {
                EXPECT_TRUE(asShipped(ran, shipped, variant))
                    << "ends otherwise than over the layer as shipped:\n"
                    << differences(ran, shipped) << ran.result.out;
                continue;
            }
            if (variant.must == Must::asOther) {
                const auto other = ranOver.find(variant.like);
                if (other == ranOver.end()) continue;
                Variant like = variant;
                like.byGdal = false;  // both written alike
                EXPECT_TRUE(asShipped(ran, other->second, like))
                    << "ends otherwise than over the layer " << variant.like << ":\n"
                    << differences(ran, other->second) << ran.result.out;
                continue;
            }
            if (asShipped(ran, shipped, variant) || saidOfTheLayer(ran.result.out, stem)) continue;
            if (emptyMeansZero(variant.attribute)) {
                // As with 0 in its place.
                const Outcome zero = runWithLayer(example, layer, variant.zero, "");
                EXPECT_EQ(ran.result.status, zero.result.status);
                EXPECT_EQ(ran.result.out, zero.result.out);
                EXPECT_TRUE(ran.outputs == zero.outputs) << "other outputs than with 0 in its place";
                continue;
            }
            ADD_FAILURE() << "ends otherwise than over the layer as shipped, and no WARNING or ERROR names "
                          << stem << ":\n"
                          << ran.result.out;
        }
    }

    // Every layer of the example moved well off the grids at once (a layer moved alone would no
    // longer meet the others, as sections the branch they cross): a WARNING or ERROR names one of
    // them, or the run is refused, or its outputs are those over the layers as shipped, each with
    // as many values and no more of them no-data. Never the same tables of no-data with nothing said
    // (the rainfall gauges, which gave a storm from the nearest gauges however far, are named too).
    std::vector<std::pair<Layer, Files>> moved;
    std::vector<Rewritten> rewritten;
    for (const Layer& layer : layersOf(example)) {
        const Files files = filesOf(dataPath("../../examples/data") / layer.file);
        const auto east = files.contains(".mif") ? mifMovedEast(files) : shpMovedEast(files);
        if (!east) continue;
        moved.emplace_back(layer, *east);
        rewritten.push_back({files, *east, static_cast<double>(kMovedEast)});
    }
    if (moved.empty()) return;
    SCOPED_TRACE("the layers moved " + std::to_string(kMovedEast / 1000) + " km east");
    expectGdalReads(rewritten);
    const Outcome ran = runWithLayers(example, moved);
    ASSERT_FALSE(ran.result.timedOut) << ran.result.out;
    EXPECT_NE(ran.result.status, -1) << ran.result.out;
    if (ran.result.status != 0) {
        EXPECT_TRUE(contains(ran.result.out, "ERROR")) << ran.result.out;
        return;
    }
    for (const auto& [layer, files] : moved)
        if (saidOfTheLayer(ran.result.out, layer.file.stem().string())) return;
    std::string why;
    EXPECT_TRUE(noMoreNoData(ran, shipped, why))
        << "no WARNING or ERROR names a layer, and the outputs are not those over the layers as shipped with "
           "no more no-data:\n"
        << why << ran.result.out;
}

INSTANTIATE_TEST_SUITE_P(Readme, ReadmeExampleOverLayerForms, ::testing::ValuesIn(examplesWithLayers()),
                         exampleName);

}  // namespace
}  // namespace gmtest
