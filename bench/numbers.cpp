// Speed of the free-form scanner and the fixed-point formatter on grid-like data.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/fixedfmt.h"
#include "core/freeform.h"

namespace {

using namespace gm::core;

constexpr int kCols = 1000;
constexpr int kRows = 1000;

// Cell values as a depth or level grid holds them: mostly 0..100 with 3 decimals, some
// no-data cells.
std::vector<float> gridValues() {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> level(0.0f, 100.0f);
    std::uniform_int_distribution<int> pick(0, 9);
    std::vector<float> v(static_cast<std::size_t>(kCols) * kRows);
    for (float& x : v) x = pick(rng) == 0 ? -9999.0f : level(rng);
    return v;
}

// The values as the grid writer lays them out: fields of 10 characters, 3 decimals.
const std::string& gridText() {
    static const std::string text = [] {
        const std::vector<float> v = gridValues();
        std::string s;
        s.reserve(v.size() * 10 + kRows);
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kCols; ++c) appendFixed(s, v[static_cast<std::size_t>(r) * kCols + c], 10, 3);
            s.push_back('\n');
        }
        return s;
    }();
    return text;
}

// Short free-form rows such as "  12.345 -9999 0.5".
const std::string& looseText() {
    static const std::string text = [] {
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> milli(0, 99999);
        std::string s;
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kCols; ++c) {
                const int m = milli(rng);
                s += "  ";
                if (m % 10 == 0) {
                    s += "-9999";
                } else if (m % 10 == 1) {
                    s += "0.5";
                } else {
                    appendFixed(s, m / 1000.0, 0, 3);
                }
            }
            s.push_back('\n');
        }
        return s;
    }();
    return text;
}

// Reads the grid-like text row by row through `readRow(row)` (true when the row was read),
// skipping the rest of each line through `skipLine()`.
template <class Start>
void readRows(benchmark::State& state, Start start) {
    std::vector<float> row(kCols);
    for (auto _ : state) {
        auto input = start();
        for (int r = 0; r < kRows; ++r) {
            if (!input.readRow(row.data())) state.SkipWithError("read failed");
            input.skipLine();
        }
        benchmark::DoNotOptimize(row.data());
    }
    state.SetItemsProcessed(state.iterations() * kCols * kRows);
}

// The scanner over the whole text, one scanFloat per value.
struct PerValue {
    FreeFormScanner s;
    bool readRow(float* row) {
        bool ok = true;
        for (int c = 0; c < kCols; ++c) ok = (s.scanFloat(row[c]) == Scan::value) && ok;
        return ok;
    }
    void skipLine() { s.skipLine(); }
};

// The scanner over the whole text, whole rows at once (scanFloats), as the grid reader does.
struct PerRow {
    FreeFormScanner s;
    bool readRow(float* row) {
        std::size_t done = 0;
        return s.scanFloats(row, kCols, done) == Scan::value;
    }
    void skipLine() { s.skipLine(); }
};

// The chunked reader fed 1 MiB at a time, as from a file.
struct Chunked {
    std::size_t at = 0;
    const std::string* text;
    FreeFormChunkReader in;
    explicit Chunked(const std::string& t)
        : text(&t), in([this](char* dst, std::size_t max) {
              const std::size_t n = std::min(max, text->size() - at);
              std::memcpy(dst, text->data() + at, n);
              at += n;
              return n;
          }) {}
    bool readRow(float* row) {
        std::size_t done = 0;
        return in.readFloats(row, kCols, done) == Scan::value;
    }
    void skipLine() { in.skipLine(); }
};

void BM_ScanFloats_GridText(benchmark::State& state) {
    readRows(state, [] { return PerValue{FreeFormScanner(gridText())}; });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(gridText().size()));
}
void BM_ScanFloats_LooseText(benchmark::State& state) {
    readRows(state, [] { return PerValue{FreeFormScanner(looseText())}; });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(looseText().size()));
}
void BM_ScanRows_GridText(benchmark::State& state) {
    readRows(state, [] { return PerRow{FreeFormScanner(gridText())}; });
}
void BM_ChunkReader_GridText(benchmark::State& state) {
    readRows(state, [] { return Chunked(gridText()); });
}

// For comparison: std::from_chars over the same text, tokens found by hand.
void BM_FromChars_GridText(benchmark::State& state) {
    const std::string& text = gridText();
    for (auto _ : state) {
        const char* p = text.data();
        const char* e = p + text.size();
        float x = 0;
        float sum = 0;
        while (p < e) {
            while (p < e && (*p == ' ' || *p == '\n')) ++p;
            if (p == e) break;
            p = std::from_chars(p, e, x).ptr;
            sum += x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCols * kRows);
}

void BM_WriteFixed_Grid(benchmark::State& state) {
    const std::vector<float> v = gridValues();
    std::vector<char> line(static_cast<std::size_t>(kCols) * 10 + 1);
    for (auto _ : state) {
        for (int r = 0; r < kRows; ++r) {
            char* p = line.data();
            const float* row = v.data() + static_cast<std::size_t>(r) * kCols;
            for (int c = 0; c < kCols; ++c) p = writeFixed(p, row[c], 10, 3);
            *p = '\n';
            benchmark::DoNotOptimize(line.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kCols * kRows);
}

// Doubles of all magnitudes with 10 decimals (the AREAL8 form of small values).
void BM_WriteFixed_Doubles10(benchmark::State& state) {
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> v(1 << 16);
    for (double& x : v) x = u(rng);
    char buf[32];
    for (auto _ : state) {
        for (double x : v) {
            writeFixed(buf, x, 20, 10);
            benchmark::DoNotOptimize(buf);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(v.size()));
}

// For comparison: std::to_chars (fixed, precision 3) and snprintf on the same values.
template <class Format>
void formatEach(benchmark::State& state, Format format) {
    const std::vector<float> v = gridValues();
    char buf[64];
    for (auto _ : state) {
        for (float x : v) {
            format(buf, static_cast<double>(x));
            benchmark::DoNotOptimize(buf);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(v.size()));
}

void BM_ToChars_Grid(benchmark::State& state) {
    formatEach(state,
               [](char* buf, double x) { std::to_chars(buf, buf + 64, x, std::chars_format::fixed, 3); });
}

void BM_Snprintf_Grid(benchmark::State& state) {
    formatEach(state, [](char* buf, double x) { std::snprintf(buf, 64, "%10.3f", x); });
}

}  // namespace

BENCHMARK(BM_ScanFloats_GridText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanFloats_LooseText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanRows_GridText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunkReader_GridText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromChars_GridText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFixed_Grid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFixed_Doubles10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToChars_Grid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Snprintf_Grid)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
