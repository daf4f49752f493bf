// The classes file of the classification and the bins file of the histogram: one reading
// sequence with its console lines and errors, worded for classes or for bins.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "grids/valueclasses.h"

namespace gm::driver {

// The words of one kind of table.
struct ClassTableWords {
    std::string_view gettingFrom;    // "Getting classifications from: "
    std::string_view maximum;        // "Maximum number of classes: "
    std::string_view exceeds;        // "ERROR - Number of classes exceeds maximum."
    std::string_view found;          // "Number of classes found: "
    std::string_view fewerThanTwo;   // "ERROR - Less than two classes found."
    std::string_view notIncreasing;  // "ERROR - Classes not in increasing order."
    std::string_view noun;           // "class"
    std::string_view nouns;          // "classes"
    std::string_view fileNoun;       // "classes file"
    bool colours;                    // -RGB reads the colours of this kind of table
};
extern const ClassTableWords kClassWords;
extern const ClassTableWords kBinWords;

// Reads the table `name` (the classes or bins file named on the command line): announces it, shows
// its header line, reads every further line as one class (with colours: fields by position),
// reports the count and closes the file. Warns of a line 1 that reads as a class line (still
// passed over as the header), of lines and names past their lengths, of every class name cut at a
// blank or a slash, and once of text and of columns after a name that are not read. Ends the run
// when the file is empty, holds more than the maximum of classes (naming the limit and the line), a
// line that cannot be read, a colour that is no whole number or lies outside 0 .. 255, fewer than
// two classes, or an upper value below the one before it.
std::vector<grids::ValueClass> loadClassTable(const std::string& name, const ClassTableWords& words,
                                              bool withColours);

}  // namespace gm::driver
