// Value classes of a grid: the classes (or histogram bins) file, the class of each cell and
// the count of cells per class.
//
// A class is given by its upper value: a value belongs to the first class whose upper value it
// does not exceed (a value equal to an upper value belongs to that class), and values above
// every class form one further class n + 1, "Above". A class whose upper value is not a number
// receives no value. Class numbers run from 1.
//
// Classes file (also the bins file): line 1 a header, kept but not interpreted; every further
// line one class, blank lines included, at most kMaxClasses, up to the table's end: empty lines
// and rows of separators alone that run to the end of the file (core/tablelines.h). Two layouts:
//   - plain: a free-form number (the upper value) and a name (a word without blanks, commas or
//     slashes, or a quoted text; what follows it on the line is left out, and noted), separated
//     by blanks or a comma;
//   - with colours: comma-separated fields by position as spreadsheets write them, each
//     left-adjusted, a quoted one without its quotes: 1 the upper value (blank: not a number), 2
//     the name, 3 to 5 red, green and blue (blank: 0; a whole number within 0 .. kMaxColour,
//     also written with a point or an exponent).
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "grids/cellrun.h"
#include "platform/files.h"

namespace gm::grids {

inline constexpr int kMaxClasses = 100;
// Lines are taken up to this many characters, names up to kClassNameCapacity, each cut between
// two letters (core::prefixInCharset).
inline constexpr std::size_t kClassLineCapacity = 1000;
inline constexpr std::size_t kClassNameCapacity = 100;
// The largest red, green or blue value of a class.
inline constexpr int kMaxColour = 255;

struct ValueClass {
    float upper = std::numeric_limits<float>::quiet_NaN();
    std::string name;
    int red = 0, green = 0, blue = 0;
};

// How a class line was decoded.
struct ClassLineDecode {
    enum Status { ok, badLine, badField, badColour, notWhole, missingColour } status = ok;
    // badField: the field (column from 1), its text, whether it had to be an integer, and the
    // field's name ("upper value", "red", "green", "blue"). badColour: the same for a colour
    // outside 0 .. kMaxColour, with its value as text (as written when it lies beyond the whole
    // numbers of int). notWhole: the same for a colour that is a number but no whole number.
    // missingColour: the column and name of the first colour that a line with colours leaves out
    // (no field, or one that holds no number: an empty cell, a slash).
    int column = 0;
    std::string text;
    bool integer = false;
    std::string_view field;
    std::string colour;
    // ok: what the line holds beyond what it is read for (an index column in front of the
    // table shifts every column), 0 when nothing. Plain: the numbers the line begins with, when
    // the name is a number and more follows it. With colours: the last field that holds a
    // number, when it lies after field 5.
    int heldMore = 0;
    // ok, plain, heldMore 0: an unquoted name that goes on after a blank, or at a slash that
    // touches it (`cutAt`: "blank" or "slash"; empty when neither), with the rest of the name that
    // is left out (up to the next comma).
    std::string_view cutAt;
    std::string cutOff;
    // ok, heldMore 0: the text after a quoted name (up to the next comma), or after a blank and a
    // slash, which is not read; empty when none.
    std::string textAfter;
    // ok, plain, heldMore 0: columns after the name (a comma and more than separators), which are
    // not read; `rgbColumns` when the first three of them hold numbers (the colours of -RGB).
    bool columnsAfter = false;
    bool rgbColumns = false;
    // ok: the name is longer than kClassNameCapacity characters and is cut to them.
    bool longName = false;
};

// Decodes one class line (without its line end) into c, which starts as a fresh class.
// Plain: badLine when the line does not begin with a number followed by a name (an empty item
// or a slash counts as no number; an empty name item or a slash after the number leaves the
// name blank). With colours: fields as spreadsheets write them (core::csvFields: a quote inside a
// name is a character of it); badField for a field that is not a number of its kind, notWhole for
// a colour that is a number but no whole number ("255.0" and "2.55e2" are whole), badColour for a
// colour outside 0 .. kMaxColour, missingColour for a line that gives no red, green or blue (a
// blank line, every field empty, is a class of colour 0 0 0). A line read sets heldMore and what
// the reader leaves out.
ClassLineDecode decodeClassLine(std::string_view line, bool withColours, ValueClass& c);

// A whole classes file.
struct ClassFileRead {
    enum Status {
        ok,
        empty,    // not even a header line
        tooMany,  // more than the capacity of class lines
        badLine,  // see ClassLineDecode
        badField,
        badColour,
        notWhole,
        missingColour,
    } status = ok;
    std::string header;  // line 1 (up to kClassLineCapacity characters)
    // Line 1 decodes as a class line (with colours: field 1 a number), and its upper value is not
    // above that of line 2 (a header of numbers above the first class is no class).
    bool headerReadsAsData = false;
    std::vector<ValueClass> classes;  // in file order
    // At a fault: the class number of the line, its 1-based line number in the file, its text,
    // and for badField, badColour, notWhole and missingColour the decode result.
    int classNumber = 0;
    std::int64_t lineNumber = 0;
    std::string lineText;
    ClassLineDecode decode;
    // Lines read all the same that the reader warns of, the first of each kind (line number 0:
    // none), in front of any fault: one with a ";" outside quotes; one that holds more than it is
    // read for (`held` is its heldMore); and, on lines without a ";" outside quotes, one with text
    // after its name (`name`, `after`) and one with columns after its name (`held` 1 when they
    // hold the three numbers of -RGB).
    struct Note {
        std::int64_t lineNumber = 0;
        std::string text;
        int held = 0;
        std::string name, after;
    };
    Note semicolonLine, heldMoreLine, textAfterLine, columnsLine;
    // Every class line without a ";" outside quotes whose name is cut at a blank or a slash
    // (ClassLineDecode::cutAt), in front of any fault: its line number, its text, the name kept,
    // the text left out and where the name is cut.
    struct NameCut {
        std::int64_t lineNumber = 0;
        std::string text;
        std::string kept;
        std::string leftOut;
        std::string_view at;
    };
    std::vector<NameCut> nameCuts;
    // Lines past kClassLineCapacity characters whose cut leaves out more than separators, and the
    // lines whose names are cut to kClassNameCapacity (with the name kept), in front of any fault.
    std::vector<std::int64_t> cutLines;
    struct LongName {
        std::int64_t lineNumber = 0;
        std::string kept;
    };
    std::vector<LongName> longNames;
};

// Reads the classes file from the start of the open unit. Lines end as the file unit ends them
// (platform/lineends.h), and every line is cut to kClassLineCapacity characters.
ClassFileRead readClassFile(platform::FileUnit& f, bool withColours, int capacity = kMaxClasses);

// 0 when every upper value is at least the one before it (a pair in which either is not a
// number passes; equal values pass); otherwise the number k (from 2) of the first class whose
// upper value is below that of class k - 1.
int firstClassOutOfOrder(std::span<const ValueClass> classes);

// The red ramp of classes without colours: class k of n gets red = trunc(q * 255 / 1000) with
// q = 1000 k / (n + 1) (whole division), green = blue = 0.
void setRedRamp(std::vector<ValueClass>& classes);

// The class numbers of values under a set of upper values.
class ClassFinder {
public:
    explicit ClassFinder(std::span<const ValueClass> classes);
    int classCount() const { return int(upper_.size()); }
    // Class numbers (1 .. n + 1) of values[0 .. m-1] into numbers[0 .. m-1].
    void find(const float* values, std::size_t m, std::int32_t* numbers) const;

private:
    std::vector<float> upper_;
    bool ordered_ = true;  // every upper value a number, none below the one before
};

// Every value of `in` that is not NODATA_value gets its class number in `out` (as long as
// `in`); NODATA values get NODATA_value. In a run of a grid's cells, a class number equal to
// NODATA_value is noted (valuenotes.h).
void classifyCells(std::span<const float> in, float NODATA_value, const ClassFinder& finder, CellRun out);

// Cell counts per class: counts[k - 1] for class k = 1 .. n + 1, and their total.
struct ClassCounts {
    explicit ClassCounts(const ClassFinder& finder) : counts(std::size_t(finder.classCount()) + 1, 0) {}
    std::vector<std::int64_t> counts;
    std::int64_t total = 0;
};
// Adds the values of `in` that are not NODATA_value to the counts of their classes.
void countClassCells(std::span<const float> in, float NODATA_value, const ClassFinder& finder,
                     ClassCounts& counts);

// The lines of a histogram table: the title line, one line per bin (its upper value, label as
// a CSV field, count in 12 characters, percentage in 6 characters with 2 decimals) and the
// "Above" line.
// The percentage is 100 count / total, 0 when the total is 0.
std::vector<std::string> histogramTable(std::span<const ValueClass> bins,
                                        std::span<const std::int64_t> counts, std::int64_t total);

}  // namespace gm::grids
