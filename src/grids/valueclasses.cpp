#include "grids/valueclasses.h"

#include <algorithm>
#include <cmath>

#include "core/charsets.h"
#include "core/csv.h"
#include "core/fixedfmt.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/tablelines.h"
#include "core/text.h"
#include "grids/valuenotes.h"

namespace gm::grids {

namespace {

// Cells are classified in runs of this many, with their class numbers on the stack.
constexpr std::size_t kRun = 4096;

ClassLineDecode lineFault() {
    ClassLineDecode d;
    d.status = ClassLineDecode::badLine;
    return d;
}

ClassLineDecode fieldFault(int column, std::string text, bool integer, std::string_view field) {
    ClassLineDecode d;
    d.status = ClassLineDecode::badField;
    d.column = column;
    d.text = std::move(text);
    d.integer = integer;
    d.field = field;
    return d;
}

// Visits the values of `in` in runs with their class numbers: visit(first, values, numbers, m).
template <class Visit>
void forEachRun(std::span<const float> in, const ClassFinder& finder, Visit&& visit) {
    std::int32_t numbers[kRun];
    for (std::size_t first = 0; first < in.size(); first += kRun) {
        const std::size_t m = std::min(kRun, in.size() - first);
        finder.find(in.data() + first, m, numbers);
        visit(first, in.data() + first, numbers, m);
    }
}

// The numbers a line read free-form begins with.
int leadingNumbers(std::string_view line) {
    core::FreeFormScanner s(line);
    int n = 0;
    for (double v = 0.0; s.scanDouble(v) == core::Scan::value;) ++n;
    return n;
}

// The last field of a line with colours that holds a number, when it lies after field 5; else 0.
int numberAfterFifthField(const std::vector<core::CsvField>& fields) {
    for (int column = int(fields.size()); column > 5; --column) {
        const std::string& text = fields[std::size_t(column - 1)].text;
        double v = 0.0;
        if (!text.empty() && core::readList(text, v)) return column;
    }
    return 0;
}

// The name of a class cut to kClassNameCapacity characters; true when that cut it.
bool cutName(std::string& name) {
    const std::size_t length = core::withoutTrailingBlanks(name).size();
    core::cutInCharset(name, {}, kClassNameCapacity);
    return core::withoutTrailingBlanks(name).size() < length;
}

// What a plain class line goes on with after its name, from `rest` (the line from just after the
// name item; `name`: how the name item was read, `quoted` when it was a quoted text): a name cut at
// a blank or a slash, text after the name, columns after it.
void noteAfterName(std::string_view rest, core::Scan name, bool quoted, ClassLineDecode& d) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const std::size_t k = rest.find_first_not_of(kBlanks);
    if (k == std::string_view::npos) return;
    std::string_view columns;
    if (name == core::Scan::null) {  // an empty name item: what follows are columns
        columns = rest;
    } else if (name == core::Scan::slash) {  // no name: the slash ends the line
        if (!core::separatorsOnly(rest.substr(k + 1)))
            d.textAfter = core::withoutTrailingBlanks(rest.substr(k));
        return;
    } else if (rest[k] == ',') {
        columns = rest.substr(k + 1);
    } else {
        // Up to the next comma: the rest of the name, or text after it.
        const std::size_t comma = std::min(rest.find(',', k), rest.size());
        const std::string_view segment = core::withoutTrailingBlanks(rest.substr(k, comma - k));
        columns = rest.substr(std::min(comma + 1, rest.size()));
        if (rest[k] == '/' && core::separatorsOnly(rest.substr(k + 1))) return;  // a slash ends the line
        if (quoted || (rest[k] == '/' && k > 0)) {
            d.textAfter = segment;
        } else {
            d.cutAt = rest[k] == '/' ? "slash" : "blank";
            d.cutOff = segment;
        }
    }
    if (core::separatorsOnly(columns)) return;
    d.columnsAfter = true;
    double red = 0.0, green = 0.0, blue = 0.0;
    d.rgbColumns = core::readEach(columns, red, green, blue);
}

// A colour field with a text (column from 1) read into `value`: a whole number within
// 0 .. kMaxColour, also written with a point or an exponent; an empty item or a slash leaves it.
ClassLineDecode readColour(const std::string& text, int column, std::string_view field, int& value) {
    core::FreeFormScanner scan(text);
    core::Whole whole = core::Whole::yes;
    int v = value;
    const core::Scan r = core::scanWhole(scan, v, whole);
    if (r == core::Scan::bad || r == core::Scan::end) return fieldFault(column, text, true, field);
    ClassLineDecode d;
    if (r != core::Scan::value) {
        d = fieldFault(column, text, true, field);
        d.status = ClassLineDecode::missingColour;
        return d;
    }
    if (whole == core::Whole::fraction) {
        d = fieldFault(column, text, true, field);
        d.status = ClassLineDecode::notWhole;
        return d;
    }
    if (whole == core::Whole::beyondRange || v < 0 || v > kMaxColour) {
        d = fieldFault(column, text, true, field);
        d.status = ClassLineDecode::badColour;
        d.colour = whole == core::Whole::yes ? core::AINTEGER(v) : core::TRIMF(text);
        return d;
    }
    value = v;
    return d;
}

}  // namespace

ClassLineDecode decodeClassLine(std::string_view line, bool withColours, ValueClass& c) {
    if (!withColours) {
        core::FreeFormScanner s(line);
        float upper = 0.0f;
        // An upper value must be a finite number: NaN or an infinity (also a number beyond the
        // single-precision range) bounds no class.
        if (s.scanFloat(upper) != core::Scan::value || !std::isfinite(upper)) return lineFault();
        // A name that is a number with more after it: the number may be the upper value, behind
        // an index column.
        core::FreeFormScanner probe = s;
        double number = 0.0;
        const bool nameIsNumber = probe.scanDouble(number) == core::Scan::value;
        const std::string_view before = line.substr(std::size_t(s.position() - line.data()));
        std::string name;
        const core::Scan r = s.scanText(name);
        if (r == core::Scan::end || r == core::Scan::bad) return lineFault();
        ClassLineDecode d;
        d.longName = cutName(name);
        c.upper = upper;
        c.name = std::move(name);
        if (nameIsNumber && core::moreItemsFollow(s)) {
            d.heldMore = leadingNumbers(line);
            return d;
        }
        // What the line goes on with after the name. Empty cells beside the table and a slash
        // that ends the line leave nothing out.
        const std::size_t item = before.find_first_not_of(" \t\r\n,");
        const bool quoted = item != std::string_view::npos && (before[item] == '"' || before[item] == '\'');
        noteAfterName(line.substr(std::min(line.size(), std::size_t(s.position() - line.data()))), r, quoted,
                      d);
        return d;
    }
    // Fields by position, as spreadsheets write them.
    const std::vector<core::CsvField> fields = core::csvFields(line);
    auto field = [&](int column) -> const std::string& {
        static const std::string none;
        return column <= int(fields.size()) ? fields[std::size_t(column - 1)].text : none;
    };
    const std::string& upperText = field(1);
    if (!upperText.empty()) {
        float upper = c.upper;
        // An empty item or a slash keeps the upper value; a number must be finite.
        core::FreeFormScanner scan(upperText);
        const core::Scan r = scan.scanFloat(upper);
        if (r == core::Scan::bad || r == core::Scan::end || (r == core::Scan::value && !std::isfinite(upper)))
            return fieldFault(1, upperText, false, "upper value");
        c.upper = upper;
    }
    c.name = field(2);
    ClassLineDecode d;
    d.longName = cutName(c.name);
    if (fields.size() >= 2 && fields[1].quoted) d.textAfter = fields[1].after;
    static constexpr std::string_view kColours[] = {"red", "green", "blue"};
    int* const targets[] = {&c.red, &c.green, &c.blue};
    // A blank line (every field empty) is a class of colour 0 0 0; any other line gives all three.
    const bool blank =
        std::all_of(fields.begin(), fields.end(), [](const core::CsvField& f) { return f.text.empty(); });
    for (int k = 0; k < 3 && !blank; ++k) {
        const std::string& text = field(3 + k);
        ClassLineDecode colour = text.empty() ? fieldFault(3 + k, text, true, kColours[k])
                                              : readColour(text, 3 + k, kColours[k], *targets[k]);
        if (text.empty()) colour.status = ClassLineDecode::missingColour;
        if (colour.status != ClassLineDecode::ok) return colour;
    }
    d.heldMore = numberAfterFifthField(fields);
    return d;
}

ClassFileRead readClassFile(platform::FileUnit& f, bool withColours, int capacity) {
    ClassFileRead r;
    std::string_view view;
    platform::IoStatus st = f.readLineView(view);
    if (st != platform::IoStatus::Ok) {
        r.status = st == platform::IoStatus::End ? ClassFileRead::empty : ClassFileRead::badLine;
        r.lineNumber = 1;
        return r;
    }
    r.header = core::prefixInCharset(view, {}, kClassLineCapacity);
    // A table saved without its header: line 1 is read as a class line would be.
    ValueClass headerClass;
    {
        const ClassLineDecode d = decodeClassLine(r.header, withColours, headerClass);
        r.headerReadsAsData = d.status == ClassLineDecode::ok &&
                              (!withColours || !core::csvFields(r.header).front().text.empty());
    }
    std::int64_t lineNumber = 1;
    std::string line;
    for (;;) {
        st = f.readLine(line);
        if (st == platform::IoStatus::End) return r;
        ++lineNumber;
        // Empty lines and rows of separators that run to the end of the file end the table.
        if (st == platform::IoStatus::Ok && core::tableEndsAt(line, f)) return r;
        if (core::cutTableLine(line, kClassLineCapacity)) r.cutLines.push_back(lineNumber);
        view = line;
        const int k = int(r.classes.size()) + 1;
        auto fault = [&](ClassFileRead::Status status) {
            r.status = status;
            r.classNumber = k;
            r.lineNumber = lineNumber;
            r.lineText.assign(view);
            return r;
        };
        if (st == platform::IoStatus::Error) {
            view = {};
            return fault(ClassFileRead::badLine);
        }
        if (k > capacity) return fault(ClassFileRead::tooMany);
        auto note = [&](ClassFileRead::Note& n, int held, std::string_view name = {},
                        std::string_view after = {}) {
            if (n.lineNumber != 0) return;
            n.lineNumber = lineNumber;
            n.text.assign(view);
            n.held = held;
            n.name.assign(name);
            n.after.assign(after);
        };
        const bool semicolon = core::semicolonOutsideQuotes(view);
        if (semicolon) note(r.semicolonLine, 0);
        ValueClass c;
        r.decode = decodeClassLine(view, withColours, c);
        if (r.decode.status == ClassLineDecode::badLine) return fault(ClassFileRead::badLine);
        if (r.decode.status == ClassLineDecode::badField) return fault(ClassFileRead::badField);
        if (r.decode.status == ClassLineDecode::badColour) return fault(ClassFileRead::badColour);
        if (r.decode.status == ClassLineDecode::notWhole) return fault(ClassFileRead::notWhole);
        if (r.decode.status == ClassLineDecode::missingColour) return fault(ClassFileRead::missingColour);
        // A header of numbers above the first class is no class of the table.
        if (k == 1 && c.upper < headerClass.upper) r.headerReadsAsData = false;
        if (r.decode.heldMore > 0) note(r.heldMoreLine, r.decode.heldMore);
        if (r.decode.longName) r.longNames.push_back({lineNumber, c.name});
        // In a row with ";" outside quotes, what follows the name is the rest of the row misread:
        // the ";" is said.
        if (!semicolon) {
            if (!r.decode.cutAt.empty())
                r.nameCuts.push_back(
                    {lineNumber, std::string(view), c.name, r.decode.cutOff, r.decode.cutAt});
            if (!r.decode.textAfter.empty()) note(r.textAfterLine, 0, c.name, r.decode.textAfter);
            if (r.decode.columnsAfter) note(r.columnsLine, r.decode.rgbColumns ? 1 : 0, c.name);
        }
        r.classes.push_back(std::move(c));
    }
}

int firstClassOutOfOrder(std::span<const ValueClass> classes) {
    for (std::size_t k = 1; k < classes.size(); ++k)
        if (classes[k].upper < classes[k - 1].upper) return int(k) + 1;
    return 0;
}

void setRedRamp(std::vector<ValueClass>& classes) {
    const int n = int(classes.size());
    for (int k = 1; k <= n; ++k) {
        const int q = 1000 * k / (n + 1);
        ValueClass& c = classes[std::size_t(k - 1)];
        c.red = int(double(q) * 255.0 / 1000.0);
        c.green = 0;
        c.blue = 0;
    }
}

ClassFinder::ClassFinder(std::span<const ValueClass> classes) {
    upper_.reserve(classes.size());
    for (const ValueClass& c : classes) {
        if (std::isnan(c.upper) || (!upper_.empty() && !(c.upper >= upper_.back()))) ordered_ = false;
        upper_.push_back(c.upper);
    }
}

void ClassFinder::find(const float* values, std::size_t m, std::int32_t* numbers) const {
    const std::int32_t above = std::int32_t(upper_.size()) + 1;
    if (ordered_) {
        // Ordered upper values: the first class a value does not exceed is one more than the
        // number of upper values below it. One pass per class over the run vectorises.
        std::fill(numbers, numbers + m, 1);
        for (const float u : upper_) {
            for (std::size_t i = 0; i < m; ++i) numbers[i] += std::int32_t(u < values[i]);
        }
        // A value that is not a number exceeds no upper value and takes no class.
        for (std::size_t i = 0; i < m; ++i)
            if (values[i] != values[i]) numbers[i] = above;
        return;
    }
    const std::size_t n = upper_.size();
    for (std::size_t i = 0; i < m; ++i) {
        const float v = values[i];
        std::size_t k = 0;
        while (k < n && !(v <= upper_[k])) ++k;
        numbers[i] = std::int32_t(k) + 1;
    }
}

void classifyCells(std::span<const float> in, float NODATA_value, const ClassFinder& finder, CellRun out) {
    const OutputCells classes = OutputCells::anew(out, NODATA_value);
    forEachRun(in, finder,
               [&](std::size_t first, const float* v, const std::int32_t* numbers, std::size_t m) {
                   classes.part(first, m).form([=](std::size_t i, float) {
                       const bool value = v[i] != NODATA_value;
                       return Formed{pick(value, float(numbers[i]), NODATA_value), value};
                   });
               });
}

void countClassCells(std::span<const float> in, float NODATA_value, const ClassFinder& finder,
                     ClassCounts& counts) {
    std::int64_t* const c = counts.counts.data();
    std::int64_t total = 0;
    forEachRun(in, finder, [&](std::size_t, const float* v, const std::int32_t* numbers, std::size_t m) {
        for (std::size_t i = 0; i < m; ++i) {
            if (v[i] == NODATA_value) continue;
            ++c[numbers[i] - 1];
            ++total;
        }
    });
    counts.total += total;
}

std::vector<std::string> histogramTable(std::span<const ValueClass> bins,
                                        std::span<const std::int64_t> counts, std::int64_t total) {
    std::vector<std::string> lines;
    lines.reserve(bins.size() + 2);
    lines.emplace_back("\"Bin\",\"Label\",\"Count\",\"Percentage\"");
    auto tail = [&](std::string& line, std::int64_t count) {
        line += ',';
        core::appendIntegerOrFull(line, count, 12);
        line += ',';
        const double percent = total > 0 ? 100.0 * double(count) / double(total) : 0.0;
        core::appendFixedOrFull(line, percent, 6, 2);
    };
    for (std::size_t k = 0; k < bins.size(); ++k) {
        std::string line = core::arealInFull(bins[k].upper) + "," + core::csvFieldText(bins[k].name);
        tail(line, k < counts.size() ? counts[k] : 0);
        lines.push_back(std::move(line));
    }
    const std::string above =
        "Above " + (bins.empty() ? std::string() : core::arealInFull(bins.back().upper));
    std::string line = above + "," + above;
    tail(line, bins.size() < counts.size() ? counts[bins.size()] : 0);
    lines.push_back(std::move(line));
    return lines;
}

}  // namespace gm::grids
