/*
 * Writes one inverse-distance rainfall case into a folder and reduces what the program writes back
 * to a single 64-bit hash, so that a test can compare its outputs with a stored value.
 * writeIdwFixture builds the gauge layer, one hyetograph per gauge and the control file, taking
 * every gauge position and rain depth from a fixed-seed generator. idwOutputHash reads the
 * program's index of step grids and hashes each name and its bytes in index order, then the total
 * grid. Every value drawn comes from one stream, so drawing in a different order shifts all later
 * gauges and changes every stored hash.
 */
#include "support/rainfall_fixture.h"

#include <cstdio>

#include "support/testutil.h"

namespace gmtest {

namespace {

constexpr int kGauges = 32;
constexpr int kSteps = 5;

// A fixed sequence, so that the fixture never changes.
struct Lcg {
    // Unsigned 32-bit arithmetic wraps, so each step is taken modulo 2^32.
    std::uint32_t state;
    std::uint32_t next(std::uint32_t below) {
        state = state * 1664525u + 1013904223u;
        // The low 8 bits of the state are dropped before the modulo, and the result lies in 0 ..
        // below-1.
        return (state >> 8) % below;
    }
};

std::string eighths(std::uint32_t units) {
    char text[32];
    // Whole eighths print exactly with three decimals: 5 gives "0.625" and 400 gives "50.000".
    std::snprintf(text, sizeof text, "%.3f", units / 8.0);
    return text;
}

// FNV-1a: each byte is XORed in first, then the hash is multiplied by the 64-bit prime.
void hashBytes(std::uint64_t& h, const std::string& bytes) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
}

}  // namespace

// The hashes are those of the program before the weights were held within a memory budget (of
// the nearest 12 and 31: before the nearest points were kept in a heap).
const std::vector<IdwCase>& idwCases() {
    static const std::vector<IdwCase> cases = {
        {"all gauges, exponent 2", "", 0xa38ae8e1eb5985c9ull},
        {"all gauges, exponent 2.5", "IDW Exponent == 2.5\n", 0x5d41469e26d82855ull},
        {"all gauges, exponent 0.7", "IDW Exponent == 0.7\n", 0xbd90612f19de1973ull},
        {"all gauges, exponent 0", "IDW Exponent == 0\n", 0xf136d1cde25219b8ull},
        {"all gauges, cut at 45 m", "IDW Max Distance == 45\n", 0x5dec45a8ae852666ull},
        {"nearest 4", "IDW Max Point == 4\n", 0xf8bd8eed922dac98ull},
        {"nearest 4, cut at 45 m, exponent 3.3",
         "IDW Max Point == 4\nIDW Max Distance == 45\nIDW Exponent == 3.3\n", 0x0862ce5806d35e63ull},
        {"nearest 12, exponent 2.5", "IDW Max Point == 12\nIDW Exponent == 2.5\n", 0x11c454eb5629a0eaull},
        {"nearest 31", "IDW Max Point == 31\n", 0xe132ff5a6f518808ull},
    };
    return cases;
}

void writeIdwFixture(const std::string& folder, const IdwCase& c) {
    // The seed fixes the whole fixture, and the stored hashes depend on it.
    Lcg rng{20261212u};
    std::string mif =
        "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nCoordSys NonEarth Units \"m\" "
        "Bounds (0, 0) (10000, 10000)\nColumns 3\n  Name Char(20)\n  F1 Float\n  F2 Float\nData\n\n";
    std::string mid;
    std::string control =
        "RF GRID Cell Size == 10\nRF GRID Size (N,M) == 37, 53\nRF GRID Origin == 100, 200\n"
        "Read GIS RF Points == gauges.mif\n";
    for (int g = 1; g <= kGauges; ++g) {
        const std::string name = "G" + std::to_string(g);
        std::string x, y;
        if (g == 5 || g == 6) {  // on the centre of column 7, row 11
            x = "165.000";
            y = "305.000";
        } else if (g == 9) {  // on the centre of the last column, first row
            x = "625.000";
            y = "205.000";
        } else {  // 50..700 by 150..620, some outside the grid (100..630 by 200..570)
            // x is drawn before y, and both before the gauge's hyetograph. The x range is 400/8 =
            // 50 to 5599/8 = 699.875, and the y range is 150 to 4959/8 = 619.875.
            x = eighths(400 + rng.next(5200));
            y = eighths(1200 + rng.next(3760));
        }
        mif += "Point " + x + " " + y + "\n";
        // Gauges 7, 14, 21 and 28 get "0.5,2", and 5, 10, 15, 20, 25 and 30 get "1.5,1". No gauge
        // up to 32 is a multiple of both 5 and 7.
        const char* factors = g % 7 == 0 ? "0.5,2" : (g % 5 == 0 ? "1.5,1" : "1,1");
        mid += "\"" + name + "\"," + factors + "\n";
        std::string hyetograph = "Time,Rain\n";
        for (int k = 0; k < kSteps; ++k) {
            // The times are 0, 0.25, 0.5, 0.75 and 1, and the depths run from 0 to 96/8 = 12.
            hyetograph += eighths(2 * std::uint32_t(k)) + "," + eighths(rng.next(97)) + "\n";
        }
        writeFile(folder + "/" + name + ".csv", hyetograph);
        control += "Rainfall Hyetograph " + name + " == " + name + ".csv\n";
    }
    writeFile(folder + "/gauges.mif", mif);
    writeFile(folder + "/gauges.mid", mid);
    control += "RF Interpolation Method == IDW\nRF Grid Format == FLT\n" + c.extra;
    writeFile(folder + "/rain.txt", control);
}

std::uint64_t idwOutputHash(const std::string& folder) {
    // This is the FNV-1a 64-bit offset basis.
    std::uint64_t h = 14695981039346656037ull;
    const std::string index = readFile(folder + "/rain_index.csv");
    std::size_t start = 0;
    while (start < index.size()) {
        std::size_t end = index.find('\n', start);
        if (end == std::string::npos) end = index.size();
        const std::string line = index.substr(start, end - start);
        // Each index line's file name follows its first comma. A line with no comma is taken
        // whole, since npos + 1 is 0.
        const std::string name = line.substr(line.find(',') + 1);
        // The name is hashed before the bytes, so a renamed grid with unchanged contents still
        // changes the hash.
        hashBytes(h, name);
        hashBytes(h, readFile(folder + "/" + name));
        start = end + 1;
    }
    hashBytes(h, "rain_total.flt");
    hashBytes(h, readFile(folder + "/rain_total.flt"));
    return h;
}

}  // namespace gmtest
