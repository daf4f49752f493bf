/*
 * Reads a classes table or a bins table through grids::readClassFile and turns what that read
 * found into console lines. One loading sequence serves both tables, and kClassWords or kBinWords
 * supplies every noun and message. loadClassTable announces the file and the limit and opens it on
 * a free unit. It then reports every warning the read collected before acting on the read's
 * status, so warnings about earlier lines still appear when a later fatal error ends the run. The
 * unit is closed only after the status checks pass, and the count and order checks come last.
 */
#include "driver/class_table.h"

#include <string>

#include "core/csv.h"
#include "core/exits.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/tablelines.h"
#include "core/text.h"
#include "core/units.h"
#include "driver/console_lines.h"
#include "driver/options.h"
#include "driver/program_steps.h"

namespace gm::driver {

// The final true is read only by the columns-after-name warning, together with the held count of
// that line; kBinWords sets it false.
const ClassTableWords kClassWords{"Getting classifications from: ",
                                  "Maximum number of classes: ",
                                  "ERROR - Number of classes exceeds maximum.",
                                  "Number of classes found: ",
                                  "ERROR - Less than two classes found.",
                                  "ERROR - Classes not in increasing order.",
                                  "class",
                                  "classes",
                                  "classes file",
                                  true};
const ClassTableWords kBinWords{"Getting histogram bins from: ",
                                "Maximum number of bins: ",
                                "ERROR - Number of bins exceeds maximum.",
                                "Number of bins found: ",
                                "ERROR - Less than two bins found.",
                                "ERROR - Bins not in increasing order.",
                                "bin",
                                "bins",
                                "bins file",
                                false};

namespace {
// Ends the run for errors that show no table line: an empty line, the message, then the exit.
[[noreturn]] void stop(std::string_view line) {
    sayAfterEmptyLine(line);
    core::EXITS();
}

// Shows the faulty line of the table with its number and file, and ends the run.
[[noreturn]] void stopShowingLine(const grids::ClassFileRead& r, const ClassTableWords& w,
                                  const std::string& name) {
    say("Line " + core::AINTEGER8(r.lineNumber) + " of the " + std::string(w.fileNoun) + " " + name + ": " +
        std::string(core::withoutTrailingBlanks(r.lineText)));
    core::EXITS();
}
}  // namespace

std::vector<grids::ValueClass> loadClassTable(const std::string& name, const ClassTableWords& w,
                                              bool withColours) {
    sayAfterEmptyLine(std::string(w.gettingFrom) + name);
    say(std::string(w.maximum) + core::AINTEGER(grids::kMaxClasses));
    // OPENFREEUNIT fills in the unit number; the file stays open through the warnings and status
    // checks and is closed only once the count has been reported.
    int unit = 0;
    core::OPENFREEUNIT(unit, "I ", name);
    grids::ClassFileRead r = grids::readClassFile(core::unitFile(unit), withColours);

    // Checked before the header is shown, since an empty file has no header to skip.
    if (r.status == grids::ClassFileRead::empty)
        stop("ERROR - The " + std::string(w.fileNoun) +
             " is empty (line 1, the header line, is missing): " + name);
    sayAfterEmptyLine("Skipping first line: " + std::string(core::withoutTrailingBlanks(r.header)));
    if (r.headerReadsAsData) core::warnHeaderReadsAsData(name, "the " + std::string(w.fileNoun), r.header);
    for (const std::int64_t lineNumber : r.cutLines)
        core::warnLineCut(name, lineNumber, grids::kClassLineCapacity);
    // A line number of 0 means the read recorded no such line; the same test guards the held-more,
    // text-after and columns notes below.
    if (r.semicolonLine.lineNumber > 0)
        core::warnSemicolonRow(name, r.semicolonLine.lineNumber, r.semicolonLine.text);
    if (r.heldMoreLine.lineNumber > 0) {
        // The wording follows the read mode. For example, a line holding 7 numbers without colours
        // gives "7 numbers, of which the classes file reads the first 1 and takes the next as the
        // class name".
        const std::string reads =
            withColours
                ? core::AINTEGER(r.heldMoreLine.held) + " fields, of which the " + std::string(w.fileNoun) +
                      " reads the first 5"
                : core::AINTEGER(r.heldMoreLine.held) + " numbers, of which the " + std::string(w.fileNoun) +
                      " reads the first 1 and takes the next as the " + std::string(w.noun) + " name";
        core::warnRowHoldsMore(name, r.heldMoreLine.lineNumber, r.heldMoreLine.text, reads);
    }
    for (const grids::ClassFileRead::NameCut& cut : r.nameCuts)
        core::warnNameCut(name, cut.lineNumber, w.noun, cut.at, cut.kept, cut.leftOut, cut.text);
    const std::string table = "the " + std::string(w.fileNoun);
    if (const grids::ClassFileRead::Note& n = r.textAfterLine; n.lineNumber > 0)
        core::warnTextAfterName(name, n.lineNumber, w.noun, n.name, n.after, n.text, table);
    if (const grids::ClassFileRead::Note& n = r.columnsLine; n.lineNumber > 0)
        core::warnColumnsAfterName(name, n.lineNumber, w.noun, n.name, n.text, table,
                                   w.colours && n.held > 0);
    for (const grids::ClassFileRead::LongName& n : r.longNames)
        core::warnNameLong(name, n.lineNumber, w.noun, grids::kClassNameCapacity, n.kept);
    // No error case breaks: each ends in a call that ends the run, so control never falls into the
    // next case.
    switch (r.status) {
        case grids::ClassFileRead::tooMany:
            sayAfterEmptyLine(w.exceeds);
            say("   The limit is " + core::AINTEGER(grids::kMaxClasses) + " " + std::string(w.nouns) + " " +
                core::linePlace(name, r.lineNumber) + ".");
            core::EXITS();
        case grids::ClassFileRead::badLine: sharedLineError(r.lineText, name, r.lineNumber);
        case grids::ClassFileRead::badField:
            say(core::conversionMessage(r.decode.text, r.decode.column, r.decode.integer, r.decode.field));
            stopShowingLine(r, w, name);
        case grids::ClassFileRead::badColour:
            sayAfterEmptyLine("ERROR - Colour " + r.decode.colour + " (" + std::string(r.decode.field) +
                              ") of " + std::string(w.noun) + " " + core::AINTEGER(r.classNumber) +
                              " in the " + std::string(w.fileNoun) + " " + core::inQuotes(name) +
                              " lies outside 0 to " + core::AINTEGER(grids::kMaxColour) + ".");
            stopShowingLine(r, w, name);
        case grids::ClassFileRead::notWhole:
            sayAfterEmptyLine("ERROR - Colour " + core::TRIMF(r.decode.text) + " (" +
                              std::string(r.decode.field) + ") of " + std::string(w.noun) + " " +
                              core::AINTEGER(r.classNumber) + " in the " + std::string(w.fileNoun) + " " +
                              core::inQuotes(name) +
                              " is not a whole number: a colour is a whole number from 0 to " +
                              core::AINTEGER(grids::kMaxColour) + ".");
            stopShowingLine(r, w, name);
        case grids::ClassFileRead::missingColour:
            sayAfterEmptyLine("ERROR - The " + std::string(r.decode.field) + " colour (column " +
                              core::AINTEGER(r.decode.column) + ") of " + std::string(w.noun) + " " +
                              core::AINTEGER(r.classNumber) + " in the " + std::string(w.fileNoun) + " " +
                              core::inQuotes(name) +
                              " is missing: with -RGB every class line gives its red, green and blue.");
            stopShowingLine(r, w, name);
        // Any status not listed above, including a successful read, goes on to the count and order
        // checks.
        default: break;
    }
    const int n = int(r.classes.size());
    sayAfterEmptyLine(std::string(w.found) + core::AINTEGER(n));
    core::CLOSER(unit);

    // A table needs at least two entries, so a count of 0 or 1 ends the run.
    if (n < 2) stop(w.fewerThanTwo);
    if (const int k = grids::firstClassOutOfOrder(r.classes)) {
        sayAfterEmptyLine(w.notIncreasing);
        const std::string noun(w.noun);
        say("   Upper value " + core::AREAL(r.classes[std::size_t(k - 1)].upper) + " of " + noun + " " +
            core::AINTEGER(k) + " (line " + core::AINTEGER(k + 1) + ") is below " +
            core::AREAL(r.classes[std::size_t(k - 2)].upper) + " of " + noun + " " + core::AINTEGER(k - 1) +
            ".");
        core::EXITS();
    }
    // r is local, so its classes are moved out rather than copied.
    return std::move(r.classes);
}

}  // namespace gm::driver
