#pragma once
// Numbers as text and small text-to-number routines.
//
// Every number-to-text routine writes its number right-aligned into a 20-character field
// (fixedfmt.h) and returns it left-adjusted, without blanks. A number that does not fit into
// 20 characters is returned as 20 asterisks. Fixed-point forms keep the decimal point, also
// with 0 decimals ("12."), and round the exact binary value with ties to even.

#include <cstdint>
#include <string>
#include <string_view>

namespace gm::core {

// Width of the work field of the number-to-text routines.
inline constexpr int kNumberField = 20;

// n in integer form ("7", "-120").
std::string AINTEGER(std::int32_t n);
std::string AINTEGER8(std::int64_t n);

// n in integer form with leading zeros up to `digits` digits when n is not negative
// (5 with 3 digits is "005"; -5 stays "-5"). digits is taken within 1..20.
std::string AINTEGERPREC0(std::int32_t n, std::int32_t digits);
std::string AINTEGER8PREC0(std::int64_t n, std::int32_t digits);

// x with decimals chosen by its magnitude, trailing zeros removed, the point kept
// (10.0 -> "10.", 12.5 -> "12.5", 1234.56 -> "1235.").
std::string AREAL(float x);
// The same for a double, with more decimals (0.1f widened -> "0.1000000015").
std::string AREAL8(double x);

// x in fixed-point form with d decimals (-9999.0, 1 -> "-9999.0"; 1234.4, 0 -> "1234.").
std::string AREALD(float x, std::int32_t d);
std::string AREALD8(double x, std::int32_t d);

// AREAL, AREAL8 and AREALD for numbers written to files: the same text wherever it fits the
// 20-character field, else the same form at the width it needs, never asterisks
// (1e20f -> "100000002004087734272.").
std::string arealInFull(float x);
std::string areal8InFull(double x);
std::string arealdInFull(float x, std::int32_t d);

// Number of substrings of `text` separated by `delimiter` (one more than its occurrences);
// 0 for a blank text. The delimiter is used with its full given length (an empty one is never
// found); trailing blanks of the text do not count.
std::int32_t NUMBEROFSUBSTRINGS(std::string_view text, std::string_view delimiter);

// The n-th substring (from 1) of `text` separated by `delimiter`, left-adjusted; empty when
// there is no such substring or it is empty. At most 100000 characters.
std::string SUBSTRING(std::string_view text, std::string_view delimiter, std::int32_t n);

// Number of numbers in a line ("1,2, 3 ! note" -> 3; "1,,2" -> 3); negated when the line holds a
// character that belongs to no number ("1 2 x" -> -2). "!" and "#" begin a comment.
std::int32_t NUMBEROFNUMBERS(std::string_view line);

// Day number of a date text "YYYYMMDD" counted with 365-day years from 2000 ("20000101" -> 1);
// February days above 28 count as 28; -1 when a field cannot be read or the month is not 1..12.
std::int32_t NUMBEROFDAYS(std::string_view date);

// Whether the first free-form item of `text` is an integer of the value's width; `value` is set
// only when the result is true ("12 apples" -> true, 12; "12.5", "x", "" -> false).
bool CHECKINT(std::string_view text, std::int32_t& value);
bool CHECKINT4(std::string_view text, std::int32_t& value);
bool CHECKINT8(std::string_view text, std::int64_t& value);

}  // namespace gm::core
