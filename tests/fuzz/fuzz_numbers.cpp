// The free-form scanner and the fixed-point formatter against the C library: every plain
// decimal item reads to the bits strtod/strtof give, the row reader agrees with item-by-item
// reads, fixed-point fields hold the digits snprintf writes, and numbers written with enough
// digits read back to the same bits.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/fixedfmt.h"
#include "core/freeform.h"

using gm::core::FreeFormScanner;
using gm::core::Scan;

namespace {

[[noreturn]] void finding(const char* what, const std::string& detail) {
    std::fprintf(stderr, "FINDING: %s: %s\n", what, detail.c_str());
    std::abort();
}

// Sign, digits with at most one point (at least one digit), then e/E, sign and digits.
bool plainDecimal(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9') {
            ++digits;
        } else if (t[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    if (i == t.size()) return true;
    if (t[i] != 'e' && t[i] != 'E') return false;
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (i == t.size()) return false;
    for (; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

template <class T>
bool sameBits(T a, T b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void checkItems(std::string_view text) {
    // Items as the scanner separates them: blanks, tabs, CR, LF, commas.
    std::vector<std::string> tokens;
    std::string cur;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',') {
            if (!cur.empty()) tokens.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) tokens.push_back(cur);
    for (const std::string& t : tokens) {
        if (t.size() > 400 || !plainDecimal(t)) continue;
        double d = 0.0;
        FreeFormScanner s1(t);
        if (s1.scanDouble(d) != Scan::value) finding("decimal not read as double", t);
        if (!sameBits(d, std::strtod(t.c_str(), nullptr))) finding("double differs from strtod", t);
        float f = 0.0f;
        FreeFormScanner s2(t);
        if (s2.scanFloat(f) != Scan::value) finding("decimal not read as float", t);
        if (!sameBits(f, std::strtof(t.c_str(), nullptr))) finding("float differs from strtof", t);
    }
    // The row reader gives what one item at a time gives.
    std::vector<float> row(64), one(64);
    std::size_t done = 0;
    FreeFormScanner rows(text);
    const Scan rowStatus = rows.scanFloats(row.data(), row.size(), done);
    FreeFormScanner items(text);
    std::size_t k = 0;
    Scan itemStatus = Scan::value;
    for (; k < one.size(); ++k) {
        itemStatus = items.scanFloat(one[k]);
        if (itemStatus != Scan::value) break;
    }
    if (k != done) finding("row reader count differs", std::string(text.substr(0, 200)));
    if (k < one.size() && rowStatus != itemStatus)
        finding("row reader status differs", std::string(text.substr(0, 200)));
    for (std::size_t i = 0; i < done; ++i)
        if (!sameBits(row[i], one[i])) finding("row reader value differs", std::string(text.substr(0, 200)));
}

void checkFixed(double v, int w, int d) {
    if (!std::isfinite(v)) return;
    char ours[512];
    char* end = gm::core::writeFixed(ours, v, 0, d);
    const std::string got(ours, end);
    char theirs[512];
    const int n = std::snprintf(theirs, sizeof theirs, "%#.*f", d, v);
    if (n < 0 || std::size_t(n) >= sizeof theirs) return;
    if (got != theirs) finding("fixed form differs from snprintf", got + " vs " + theirs);
    if (got.size() != gm::core::fixedLength(v, d)) finding("fixedLength differs", got);
    if (w > 0) {
        char field[512];
        const std::string f(field, gm::core::writeFixed(field, v, w, d));
        const std::string want = int(got.size()) <= w ? std::string(std::size_t(w) - got.size(), ' ') + got
                                                      : std::string(std::size_t(w), '*');
        if (f != want) finding("fixed field differs", f + " vs " + want);
    }
    // Round trips through the scanner.
    char shortest[64];
    std::snprintf(shortest, sizeof shortest, "%.17g", v);
    double back = 0.0;
    FreeFormScanner s(shortest);
    if (s.scanDouble(back) != Scan::value || !sameBits(back, v)) finding("double round trip", shortest);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkItems(text);
    if (size >= 10) {
        double v;
        std::memcpy(&v, data, 8);
        const int d = data[8] % 40;
        const int w = data[9] % 60;
        checkFixed(v, w, d);
        float f;
        std::memcpy(&f, data + 2, 4);
        checkFixed(double(f), w, d % 10);
        if (std::isfinite(f)) {
            char nine[64];
            std::snprintf(nine, sizeof nine, "%.9g", double(f));
            float back = 0.0f;
            FreeFormScanner s(nine);
            if (s.scanFloat(back) != Scan::value || !sameBits(back, f)) finding("float round trip", nine);
        }
        // Values read from the text print as snprintf prints them.
        double parsed = 0.0;
        FreeFormScanner p(text);
        if (p.scanDouble(parsed) == Scan::value) checkFixed(parsed, w, d);
    }
    return 0;
}
