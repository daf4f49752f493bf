#pragma once
// The program's one fixed-point and integer field formatter.
//
// Fixed-point form with d decimals: an optional "-", the whole part (at least one digit, so a
// magnitude below 1 begins with "0"), the decimal point, and exactly d digits. The point is
// always written, also when d is 0 ("12."). The digits are those of the exact binary value of
// the number rounded to d decimals with ties to even, as printf("%.*f") gives them; a negative
// value that rounds to zero keeps its sign ("-0.000"), and so does -0.0.
//
// A field of width w > 0 holds the form right-aligned in exactly w characters; a form longer
// than w is written as w asterisks. Width 0 means "as wide as needed" (no padding, never
// asterisks).
//
// Values that are not finite are written "NaN", "Inf" and "-Inf" (right-aligned, asterisks
// when they do not fit); the free-form scanner reads these words back.
//
// A float passed to these routines widens to double exactly, so it prints with its own exact
// value (the float 0.1 is 0.100000001490116...).
//
// d below 0 counts as 0. No routine allocates except the append/format conveniences, which
// grow the caller's string.

#include <cstddef>
#include <cstdint>
#include <string>

namespace gm::core {

// Number of characters that writeFixed(dst, v, 0, d) writes.
std::size_t fixedLength(double v, int d);

// Upper bound of fixedLength(v, d) over all doubles (for buffers of w = 0 fields).
constexpr std::size_t fixedMaxLength(int d) { return 311 + static_cast<std::size_t>(d < 0 ? 0 : d); }

// Writes v in fixed-point form with d decimals into dst: exactly w characters when w > 0
// (right-aligned, or w asterisks when too wide), fixedLength(v, d) characters when w is 0.
// Returns the end of what was written. No NUL is added.
char* writeFixed(char* dst, double v, int w, int d);

// writeFixed appended to `out`.
void appendFixed(std::string& out, double v, int w, int d);

// writeFixed as a new string.
std::string formatFixed(double v, int w, int d);

// writeFixed appended to `out` in w characters, or in full (as with w = 0) when v does not fit:
// for fields where asterisks would lose the value.
void appendFixedOrFull(std::string& out, double v, int w, int d);
// appendFixedOrFull as a new string.
std::string formatFixedOrFull(double v, int w, int d);
// appendFixed in w characters, or one blank and v in full when v does not fit: for fields
// written side by side without a separator, which a value in full would otherwise run into.
void appendFixedSpacedOrFull(std::string& out, double v, int w, int d);

// Integer fields: "-" before negative values, no leading zeros ("0" for 0), right-aligned in
// w characters or w asterisks when too wide; w = 0 is as wide as needed (at most 20 characters).
char* writeInteger(char* dst, std::int64_t n, int w);
void appendInteger(std::string& out, std::int64_t n, int w);
std::string formatInteger(std::int64_t n, int w);
// appendInteger in w characters, or in full when n does not fit.
void appendIntegerOrFull(std::string& out, std::int64_t n, int w);
// appendIntegerOrFull as a new string.
std::string formatIntegerOrFull(std::int64_t n, int w);

}  // namespace gm::core
