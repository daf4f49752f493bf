// MIF/MID writer.
#include "gis/mifwriter.h"

#include <algorithm>
#include <array>

#include "core/charsets.h"
#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "core/units.h"
#include "gis/projection.h"
#include "platform/console.h"

namespace gm::gis {

namespace {

// Each coordinate is right-aligned in a field of this many characters, so vertex columns line up
// in the .mif.
constexpr int kCoordWidth = 16;
// Decimals of every vertex coordinate except the Text box corners.
constexpr int kCoordDecimals = 6;
// Decimals of the two Text box corners, which are written coarser than vertices.
constexpr int kTextBoxDecimals = 3;
// CHAR columns take a width from 1 to this; any other width is replaced by it.
constexpr int kMaxCharWidth = 254;
// DECIMAL width used when the attribute gives none (width below 1).
constexpr int kDefaultDecimalWidth = 20;

// MapInfo column types that take no width.
constexpr std::array<std::string_view, 8> kTypesWithoutWidth = {"INTEGER", "SMALLINT", "LARGEINT", "FLOAT",
                                                                "DATE",    "LOGICAL",  "DATETIME", "TIME"};

// Prints an empty line and the message after "ERROR - ", then ends the run through core::EXITS; it
// never returns, so callers need no error path.
[[noreturn]] void objectError(const std::string& text) {
    platform::console().newline();
    platform::console().line("ERROR - " + text);
    core::EXITS();
}

// A coordinate right-aligned in its field of 16; one that needs the whole field or more is
// written in full after one blank.
void appendCoord(std::string& out, double v, int decimals) {
    char buf[core::fixedMaxLength(kCoordDecimals) + 1];
    // writeFixed returns the end of what it wrote, so len is the number of characters of the
    // value.
    const std::size_t len = static_cast<std::size_t>(core::writeFixed(buf, v, 0, decimals) - buf);
    // For example "12.500000" has 9 characters and gets 7 blanks; a value of 16 characters or more
    // gets a single blank so it stays apart from the value before it.
    out.append(len < static_cast<std::size_t>(kCoordWidth) ? kCoordWidth - len : 1, ' ');
    out.append(buf, len);
}

// Vertex lines of positions first..last (1-based) of the buffer.
void appendVertices(std::string& out, const GisVertexBuffer& vb, int first, int last) {
    // Positions are 1-based; mifWriteObject has already checked that both vectors hold at least
    // nVert values, so every p up to nVert indexes inside them.
    for (int p = first; p <= last; ++p) {
        appendCoord(out, vb.vertX[static_cast<std::size_t>(p - 1)], kCoordDecimals);
        appendCoord(out, vb.vertY[static_cast<std::size_t>(p - 1)], kCoordDecimals);
        out.push_back('\n');
    }
}

// A line of a text followed by a count.
void appendCountLine(std::string& out, std::string_view text, int n) {
    out += text;
    core::appendInteger(out, n, 0);
    out.push_back('\n');
}

// The parts of a multiple polyline or region: per part a line of one blank and its vertex
// count, then its vertex lines. Part k runs from ir(k) to ir(k+1)-1, the last to nVert.
void appendParts(std::string& out, const GisObject& object, const GisVertexBuffer& vb) {
    const int nr = object.nr;
    if (nr < 1 || nr > kMaxGisParts) {
        objectError("A GIS object to be written has " + core::AINTEGER(nr) + " parts; 1 to " +
                    core::AINTEGER(kMaxGisParts) + " are possible.");
    }
    for (int k = 1; k <= nr; ++k) {
        // Example: nr 2, partAt(1) 1, partAt(2) 5, nVert 9 gives part 1 as vertices 1 to 4 (count
        // line " 4") and part 2 as 5 to 9 (" 5").
        const int first = object.partAt(k);
        const int last = k < nr ? object.partAt(k + 1) - 1 : vb.nVert;
        // A part that starts before 1, is empty or runs past nVert ends the run rather than
        // writing a count that disagrees with the vertex lines.
        if (first < 1 || last < first || last > vb.nVert) {
            objectError("Part " + core::AINTEGER(k) + " of a GIS object to be written (vertices " +
                        core::AINTEGER(first) + " to " + core::AINTEGER(last) + ") does not lie within its " +
                        core::AINTEGER(vb.nVert) + " vertices.");
        }
        appendCountLine(out, " ", last - first + 1);
        appendVertices(out, vb, first, last);
    }
}

// Ends the run when the buffer holds fewer than the n vertices the object kind reads from fixed
// positions.
void needVertices(const GisVertexBuffer& vb, int n, std::string_view kind) {
    if (vb.nVert < n) {
        objectError("A MIF " + std::string(kind) + " object needs " + core::AINTEGER(n) +
                    " vertices; the vertex buffer holds " + core::AINTEGER(vb.nVert) + ".");
    }
}

// The string of a Text object: as given when it stands in double quotes, otherwise quoted.
void appendTextString(std::string& out, std::string_view text) {
    // A lone '"' has size 1 and is therefore quoted rather than taken as already quoted.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        out.append(text);
    } else {
        out += core::quoted(text);
    }
}

// The closing quote of a quoted value opened at `open`: after it, a doubled quote stands for
// one; the first single quote followed by blanks only up to the next comma or the end of the
// line closes the value (other single quotes are part of it). npos when none does.
std::size_t closingQuote(std::string_view line, std::size_t open) {
    for (std::size_t k = line.find('"', open + 1); k != std::string_view::npos; k = line.find('"', k + 1)) {
        // A doubled quote is skipped as a pair, so neither of its quotes can close the value.
        if (k + 1 < line.size() && line[k + 1] == '"') {
            ++k;
            continue;
        }
        std::size_t m = k + 1;
        while (m < line.size() && line[m] == ' ') ++m;
        // Example: for "a"b" ,2 opened at 0, the quote before b is followed by b and is kept; the
        // quote after b reaches the comma over one blank and closes the value.
        if (m == line.size() || line[m] == ',') return k;
    }
    return std::string_view::npos;
}

}  // namespace

std::string mifColumnType(std::string_view typeWord, int width) {
    std::string type = core::TRIMF(typeWord);
    // A type that already carries its width, such as "Char(10)", is returned trimmed but otherwise
    // as given.
    if (type.find('(') != std::string::npos) return type;
    const std::string upper = core::UPPERCASE(type);
    if (upper == "CHAR") {
        // Example: ("Char", 0) gives "Char(254)", ("Char", 30) gives "Char(30)".
        const int w = (width < 1 || width > kMaxCharWidth) ? kMaxCharWidth : width;
        return type + "(" + core::AINTEGER(w) + ")";
    }
    if (upper == "DECIMAL") {
        // Example: ("Decimal", 8) gives "Decimal(8,0)"; width 0 gives "Decimal(20,0)".
        return type + "(" + core::AINTEGER(width < 1 ? kDefaultDecimalWidth : width) + ",0)";
    }
    for (std::string_view t : kTypesWithoutWidth) {
        if (upper == t) return type;
    }
    // Any other type word gets its width only when it is at least 1, e.g. ("Foo", 5) gives
    // "Foo(5)".
    return width >= 1 ? type + "(" + core::AINTEGER(width) + ")" : type;
}

void mifWriteHeader(const GisAttributeDefinition& definition, int mifUnit,
                    const core::LayerCharset& charset) {
    // A negative attribute count is written as zero columns.
    const int n = definition.nField < 0 ? 0 : definition.nField;
    if (n > kMaxGisAttributes) {
        objectError("A GIS layer to be written has " + core::AINTEGER(n) + " attributes; at most " +
                    core::AINTEGER(kMaxGisAttributes) + " are possible.");
    }
    // Each attribute needs an entry in all three vectors, so the shortest of them bounds how many
    // can be written.
    const std::size_t held =
        std::min({definition.name.size(), definition.type.size(), definition.width.size()});
    if (static_cast<std::size_t>(n) > held) {
        objectError("The attribute definition of a GIS layer gives " + core::AINTEGER(n) +
                    " attributes but holds " + core::AINTEGER(static_cast<int>(held)) + ".");
    }
    bool saysTheSet = true;
    const std::string charsetName = core::mifCharsetName(charset, saysTheSet);
    // mifCharsetName clears saysTheSet when the name it returns does not declare the layer's set;
    // the header is still written with that name after the warning.
    if (!saysTheSet) {
        core::warnSetNotDeclared(
            "The Charset line of " + core::unitFile(mifUnit).name() + " says \"" + charsetName + "\", not",
            charset, "MapInfo");
    }
    // The delimiter is always a comma, matching the comma-separated lines that mifRecordLine
    // writes to the .mid.
    std::string out = "Version 300\nCharset \"" + charsetName + "\"\nDelimiter \",\"\n";
    const std::string_view coordSys = core::withoutTrailingBlanks(gisCommon().mifCoordSys);
    // Without a CoordSys clause the layer gets kCoordSysWithoutProjection, and a projection held
    // from a shapefile is reported as not carried over.
    if (core::BLANK(coordSys)) {
        if (!core::BLANK(gisCommon().shpProjection))
            warnProjectionNotCarried(core::unitFile(mifUnit).name(), true);
        out += kCoordSysWithoutProjection;
    } else {
        out += coordSys;
    }
    // The leading newline ends the CoordSys text, which is appended without one.
    appendCountLine(out, "\nColumns ", n);
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        out += "  ";
        out += core::withoutTrailingBlanks(definition.name[i]);
        out.push_back(' ');
        out += mifColumnType(definition.type[i], definition.width[i]);
        out.push_back('\n');
    }
    out += "Data\n\n";
    // The whole header goes out in one write, after all checks have passed.
    core::unitFile(mifUnit).writeText(out);
}

void mifWriteObject(const GisObject& object, int mifUnit, std::string_view styleLine1,
                    std::string_view styleLine2) {
    const GisVertexBuffer& vb = gisCommon().vertexBuffer;
    if (vb.nVert < 0 || vb.nVert > kMaxGisVertices) {
        objectError("A GIS object to be written has " + core::AINTEGER(vb.nVert) + " vertices; at most " +
                    core::AINTEGER(kMaxGisVertices) + " are possible.");
    }
    if (vb.vertX.size() < static_cast<std::size_t>(vb.nVert) ||
        vb.vertY.size() < static_cast<std::size_t>(vb.nVert)) {
        objectError("The vertex buffer holds fewer than its " + core::AINTEGER(vb.nVert) + " vertices.");
    }
    std::string out;
    // Roughly two 16-character fields and a newline per vertex, plus room for the keyword and
    // style lines.
    out.reserve(64 + static_cast<std::size_t>(vb.nVert) * 34);
    // The first flag found set decides the kind, in this order, so an object with several flags is
    // written as the earliest of them.
    if (object.point) {
        needVertices(vb, 1, "Point");
        out += "Point ";
        appendCoord(out, vb.vertX[0], kCoordDecimals);
        appendCoord(out, vb.vertY[0], kCoordDecimals);
        out.push_back('\n');
    } else if (object.multiPoint) {
        // The count is the whole buffer, so zero vertices write "MultiPoint 0" with no vertex
        // lines.
        appendCountLine(out, "MultiPoint ", vb.nVert);
        appendVertices(out, vb, 1, vb.nVert);
    } else if (object.line) {
        needVertices(vb, 2, "Line");
        out += "Line ";
        for (std::size_t p = 0; p < 2; ++p) {
            appendCoord(out, vb.vertX[p], kCoordDecimals);
            appendCoord(out, vb.vertY[p], kCoordDecimals);
        }
        out.push_back('\n');
    } else if (object.pline) {
        appendCountLine(out, "Pline ", vb.nVert);
        appendVertices(out, vb, 1, vb.nVert);
    } else if (object.plineMultiple) {
        appendCountLine(out, "Pline Multiple ", object.nr);
        appendParts(out, object, vb);
    } else if (object.region && object.nr <= 1) {
        appendCountLine(out, "Region 1\n ", vb.nVert);
        appendVertices(out, vb, 1, vb.nVert);
    } else if (object.region) {
        appendCountLine(out, "Region ", object.nr);
        appendParts(out, object, vb);
    } else if (object.text) {
        // Only positions 2 and 3, the box corners, are written; position 1 is required but not
        // output.
        needVertices(vb, 3, "Text");
        out += "Text\n";
        // The string comes from the shared data line, not from the object itself.
        appendTextString(out, core::withoutTrailingBlanks(gisCommon().gisDataLine));
        out += "\n    ";
        for (std::size_t p = 1; p < 3; ++p) {
            appendCoord(out, vb.vertX[p], kTextBoxDecimals);
            appendCoord(out, vb.vertY[p], kTextBoxDecimals);
        }
        out.push_back('\n');
    } else if (object.none) {
        // A "none" object is written alone, with no style lines.
        core::unitFile(mifUnit).writeLine("none");
        return;
    } else {
        gisFatal("ERROR 0350 - Trying to write a MIF object that is not yet supported.  Please contact " +
                 std::string(gisSupportContact()) + ".");
    }
    // The second style line is written only when the first is non-blank.
    std::string_view style1 = core::withoutTrailingBlanks(styleLine1);
    if (!core::BLANK(style1)) {
        out += style1;
        out.push_back('\n');
        std::string_view style2 = core::withoutTrailingBlanks(styleLine2);
        if (!core::BLANK(style2)) {
            out += style2;
            out.push_back('\n');
        }
    }
    core::unitFile(mifUnit).writeText(out);
}

void mifWriteRecord(int midUnit, std::string_view dataLine) {
    core::unitFile(midUnit).writeLine(mifRecordLine(dataLine));
}

std::string mifRecordLine(std::string_view dataLine) {
    std::string_view line = core::withoutTrailingBlanks(dataLine);
    // A line without quotes needs no rewriting and is written as it stands, minus trailing blanks.
    if (line.find('"') == std::string_view::npos) return std::string(line);
    std::string out;
    out.reserve(line.size() + 8);
    std::size_t i = 0;
    for (;;) {
        std::size_t j = i;
        while (j < line.size() && line[j] == ' ') ++j;
        // Blanks before an opening quote are dropped; a quote that closingQuote cannot close makes
        // the value an unquoted one.
        std::size_t close =
            j < line.size() && line[j] == '"' ? closingQuote(line, j) : std::string_view::npos;
        std::size_t end;  // the comma after the value, or the line's end
        if (close != std::string_view::npos) {
            // A quoted value: a doubled quote inside stands for one; every other quote inside is
            // doubled.
            std::string_view text = line.substr(j + 1, close - j - 1);
            out.push_back('"');
            // Example: inner text a""b"c becomes a""b""c: the doubled pair is kept as one pair and
            // the lone quote is doubled.
            for (std::size_t k = 0; k < text.size(); ++k) {
                out.push_back(text[k]);
                if (text[k] != '"') continue;
                out.push_back('"');
                if (k + 1 < text.size() && text[k + 1] == '"') ++k;
            }
            out.push_back('"');
            // Anything between the closing quote and the next comma is not copied.
            end = line.find(',', close + 1);
        } else {
            end = line.find(',', i);
            std::string_view value =
                line.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
            if (value.find('"') == std::string_view::npos) {
                out.append(value);
            } else {
                // A value that holds a quote but does not open with one is trimmed and quoted
                // whole by core::quoted.
                out += core::quoted(core::TRIMF(value));
            }
        }
        // A trailing comma yields a final empty value, so "a," is written as "a,".
        if (end == std::string_view::npos) break;
        out.push_back(',');
        i = end + 1;
    }
    return out;
}

}  // namespace gm::gis
