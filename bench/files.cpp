// Speed of the file layer on grid-sized files: text lines in and out, binary blocks, and small
// values through two shared units.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

using namespace gm::platform;

// Each text file is 20000 lines of 10000 characters, so with one line-end byte per line, as the
// byte counts below assume, one pass moves 20000 x 10001 = 200,020,000 bytes.
constexpr int kLines = 20000;
constexpr int kLineLength = 10000;  // 1000 values of 10 characters

// Builds a fixed name in the system temporary folder, e.g. "lines.asc" gives gm_bench_lines.asc.
std::string scratch(const char* leaf) {
    return (std::filesystem::temp_directory_path() / (std::string("gm_bench_") + leaf)).string();
}

FileOpenSpec output(bool binary) {
    FileOpenSpec s;
    s.binary = binary;
    s.write = s.create = s.truncate = true;
    return s;
}

const std::string& textFile() {
    static const std::string name = [] {
        std::string n = scratch("lines.asc");
        FileUnit f;
        f.open(n, output(false));
        std::string line(kLineLength, ' ');
        for (int i = 0; i < kLines; ++i) {
            line[static_cast<size_t>(i % kLineLength)] = '7';
            f.writeLine(line);
        }
        f.close();
        return n;
    }();
    return name;
}

void BM_WriteLines(benchmark::State& state) {
    std::string name = scratch("written.asc");
    std::string line(kLineLength, '1');
    for (auto _ : state) {
        FileUnit f;
        f.open(name, output(false));
        for (int i = 0; i < kLines; ++i) f.writeLine(line);
        f.close();
    }
    // Counts one line-end byte per line on top of the 10000 characters.
    state.SetBytesProcessed(state.iterations() * kLines * (kLineLength + 1));
    std::remove(name.c_str());
}
BENCHMARK(BM_WriteLines)->Unit(benchmark::kMillisecond);

void BM_ReadLineView(benchmark::State& state) {
    const std::string& name = textFile();
    for (auto _ : state) {
        FileUnit f;
        f.open(name, FileOpenSpec{});
        std::string_view v;
        size_t total = 0;
        while (f.readLineView(v) == IoStatus::Ok) total += v.size();
        benchmark::DoNotOptimize(total);
        f.close();
    }
    state.SetBytesProcessed(state.iterations() * kLines * (kLineLength + 1));
}
BENCHMARK(BM_ReadLineView)->Unit(benchmark::kMillisecond);

void BM_FloatBlockRoundTrip(benchmark::State& state) {
    std::string name = scratch("values.flt");
    // Argument 0 selects little-endian files and argument 1 selects big-endian files, so the two
    // runs compare the byte orders.
    const ByteOrder order = state.range(0) ? ByteOrder::Big : ByteOrder::Little;
    // 25 million floats take 100 MB, and each iteration moves that block once out and once back
    // in, which is the 2 x 100 MB counted below.
    std::vector<float> values(25'000'000, 1.25f);
    for (auto _ : state) {
        FileOpenSpec out = output(true);
        out.order = order;
        FileUnit w;
        w.open(name, out);
        w.writeArray(values.data(), values.size());
        w.close();
        FileOpenSpec in;
        in.binary = true;
        in.order = order;
        FileUnit r;
        r.open(name, in);
        (void)r.readArray(values.data(), values.size());
        r.close();
    }
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(values.size()) * 4);
    std::remove(name.c_str());
}
BENCHMARK(BM_FloatBlockRoundTrip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The shapefile writer's pattern: each field written as zeros through one unit and with its
// value through the other.
void BM_SharedUnitsSmallValues(benchmark::State& state) {
    std::string name = scratch("shared.shp");
    constexpr int kRecords = 200000;
    for (auto _ : state) {
        FileOpenSpec le = output(true), be = output(true);
        be.order = ByteOrder::Big;
        // Only the first unit is opened with truncate set, so both units write to the same file.
        be.truncate = false;
        FileUnit a, b;
        a.open(name, le);
        b.open(name, be);
        // Each record writes 28 bytes through a and 28 bytes through b in alternating small
        // pieces: three int32 values and two doubles per unit.
        for (int i = 0; i < kRecords; ++i) {
            a.write<int32_t>(0);
            a.write<int32_t>(0);
            b.write<int32_t>(i + 1);
            b.write<int32_t>(10);
            b.write<int32_t>(0);
            a.write<int32_t>(1);
            b.write<double>(0.0);
            b.write<double>(0.0);
            a.write<double>(i * 1.0);
            a.write<double>(i * 2.0);
        }
        a.close();
        b.close();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    std::remove(name.c_str());
}
BENCHMARK(BM_SharedUnitsSmallValues)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
