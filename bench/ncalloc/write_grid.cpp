// Writes grids into a netCDF file as the program's writers do and prints, for each call that
// writes values, syncs or closes, the most heap the library held during the call above what it
// held before it (count_allocations.c, loaded with LD_PRELOAD, keeps the count), beside the
// figure the program's memory check asks for there on top of its margin for every call
// (grids::ncWriteBytes before a write, grids::ncFlushBytes of the largest chunk written before a
// sync or the close).
//
//   nc_write_grid PATH FORMAT ROWS COLS GRIDS LEVEL SHUFFLE BYROWS CHUNKROWS CHUNKCOLS TYPE
//
// FORMAT nc4 (as the series: data(time, y, x) and total(y, x), each grid written then synced, the
// total after the last, the x coordinates of doubles first) or classic (as the storm: the same
// variables, no sync); LEVEL the deflate level (0: none); BYROWS 1 writes each grid row by row,
// the chunk cache of its variables made to keep the chunks of a row as the program makes it;
// CHUNKROWS x CHUNKCOLS the chunk of a grid (0 0: the library's choice); TYPE float or double, the
// type of the grids. One line per call:
//   <call> <grid> <bytes held at most during the call above those before it> <figure>
// and at the head the chunk of the grids' variable, its bytes and those of its cache as the library
// gives them.
#include <dlfcn.h>
#include <netcdf.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "grids/ncfile.h"

namespace {

using Counter = unsigned long long (*)();
Counter mark = nullptr, peak = nullptr;
unsigned long long before = 0;

void check(int status, const char* what) {
    if (status == NC_NOERR) return;
    std::fprintf(stderr, "%s: %s\n", what, nc_strerror(status));
    std::exit(1);
}

void start() { before = mark != nullptr ? mark() : 0; }

void report(const char* call, int grid, std::size_t figure) {
    const unsigned long long high = peak != nullptr ? peak() : 0;
    std::printf("%s %d %llu %zu\n", call, grid, high > before ? high - before : 0, figure);
}

// A variable's chunk (entries per dimension) and the bytes of one chunk and of its cache; no
// chunk for a variable stored whole.
struct Storage {
    std::vector<std::size_t> chunk;
    std::size_t chunkBytes = 0, cacheBytes = 0, cacheSlots = 0;
    float preemption = 0;
};

Storage storageOf(int id, int var) {
    Storage s;
    int ndims = 0, layout = NC_CONTIGUOUS;
    check(nc_inq_varndims(id, var, &ndims), "ndims");
    std::vector<std::size_t> chunk(static_cast<std::size_t>(ndims));
    check(nc_inq_var_chunking(id, var, &layout, chunk.data()), "chunking");
    if (layout != NC_CHUNKED) return s;
    nc_type type = NC_NAT;
    std::size_t bytes = 0;
    check(nc_inq_vartype(id, var, &type), "type");
    check(nc_inq_type(id, type, nullptr, &bytes), "type size");
    for (const std::size_t c : chunk) bytes *= c;
    check(nc_get_var_chunk_cache(id, var, &s.cacheBytes, &s.cacheSlots, &s.preemption), "cache");
    s.chunk = chunk;
    s.chunkBytes = bytes;
    return s;
}

// The chunk cache of a variable written row by row, as the program sets it (grids::ncRowCache).
void cacheRows(int id, int var, std::span<const std::size_t> start, std::span<const std::size_t> count) {
    const Storage s = storageOf(id, var);
    const gm::grids::NcCache rows =
        gm::grids::ncRowCache(s.chunk, s.chunkBytes, start, count, {s.cacheBytes, s.cacheSlots});
    if (rows.bytes != s.cacheBytes || rows.slots != s.cacheSlots)
        check(nc_set_var_chunk_cache(id, var, rows.bytes, rows.slots, s.preemption), "cache");
}

// The check's figure for a write of the box start/count, and what it leaves for a later flush.
std::size_t figureOfWrite(const Storage& s, std::span<const std::size_t> start,
                          std::span<const std::size_t> count, std::size_t& flush) {
    flush = std::max(flush, gm::grids::ncFlushBytes(s.chunkBytes));
    return gm::grids::ncWriteBytes(s.chunkBytes, s.cacheBytes,
                                   gm::grids::ncChunksTouched(s.chunk, start, count));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 12) {
        std::fprintf(stderr,
                     "usage: %s PATH FORMAT ROWS COLS GRIDS LEVEL SHUFFLE BYROWS CHUNKROWS CHUNKCOLS TYPE\n",
                     argv[0]);
        return 2;
    }
    const char* path = argv[1];
    const bool netcdf4 = std::strcmp(argv[2], "nc4") == 0;
    const std::size_t rows = std::strtoul(argv[3], nullptr, 10), cols = std::strtoul(argv[4], nullptr, 10);
    const int grids = std::atoi(argv[5]), level = std::atoi(argv[6]), shuffle = std::atoi(argv[7]);
    const bool byRows = std::atoi(argv[8]) != 0;
    const std::size_t chunkRows = std::strtoul(argv[9], nullptr, 10),
                      chunkCols = std::strtoul(argv[10], nullptr, 10);
    const bool doubles = std::strcmp(argv[11], "double") == 0;
    mark = reinterpret_cast<Counter>(dlsym(RTLD_DEFAULT, "gm_count_mark"));
    peak = reinterpret_cast<Counter>(dlsym(RTLD_DEFAULT, "gm_count_peak"));
    if (mark == nullptr)
        std::fprintf(stderr, "count_allocations is not loaded: every figure measured is 0\n");

    // Smooth levels with noise in the last digits, as water levels are.
    std::vector<double> levels(rows * cols);
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = 10.0 + 0.001 * double(i % cols) + 0.002 * double(i / cols) +
                    double(i * 2654435761u % 1000) * 1e-6;
    const std::vector<float> singles(levels.begin(), levels.end());
    std::vector<double> xs(cols);
    for (std::size_t j = 0; j < cols; ++j) xs[j] = 0.5 + double(j);

    int id = -1, x = -1, y = -1, t = -1, xVar = -1, timeVar = -1, data = -1, total = -1;
    start();
    check(nc_create(path, NC_CLOBBER | (netcdf4 ? NC_NETCDF4 : 0), &id), "create");
    report("create", 0, 0);
    check(nc_def_dim(id, "x", cols, &x), "x");
    check(nc_def_dim(id, "y", rows, &y), "y");
    check(nc_def_dim(id, "time", NC_UNLIMITED, &t), "time");
    check(nc_def_var(id, "time", NC_DOUBLE, 1, &t, &timeVar), "time variable");
    check(nc_def_var(id, "x", NC_DOUBLE, 1, &x, &xVar), "x variable");
    const int grid3[3] = {t, y, x}, grid2[2] = {y, x};
    const nc_type type = doubles ? NC_DOUBLE : NC_FLOAT;
    check(nc_def_var(id, "data", type, 3, grid3, &data), "data");
    check(nc_def_var(id, "total", type, 2, grid2, &total), "total");
    if (netcdf4) {
        for (const int var : {timeVar, xVar, data, total})
            if (level > 0 || shuffle != 0)
                check(nc_def_var_deflate(id, var, shuffle, level > 0, level), "deflate");
        if (chunkRows > 0 && chunkCols > 0) {
            const std::size_t c3[3] = {1, chunkRows, chunkCols}, c2[2] = {chunkRows, chunkCols};
            check(nc_def_var_chunking(id, data, NC_CHUNKED, c3), "chunking");
            check(nc_def_var_chunking(id, total, NC_CHUNKED, c2), "chunking");
        }
    }
    check(nc_enddef(id), "enddef");
    if (byRows) {
        const std::array<std::size_t, 3> s3{0, 0, 0}, c3{1, rows, cols};
        const std::array<std::size_t, 2> s2{0, 0}, c2{rows, cols};
        start();
        cacheRows(id, data, s3, c3);
        cacheRows(id, total, s2, c2);
        report("cache-rows", 0, 0);
    }
    const Storage dataStorage = storageOf(id, data), totalStorage = storageOf(id, total);
    if (netcdf4) {
        std::printf("# chunk");
        for (std::size_t d = 0; d < dataStorage.chunk.size(); ++d)
            std::printf("%s%zu", d == 0 ? " " : " x ", dataStorage.chunk[d]);
        std::printf(" bytes %zu cache %zu\n", dataStorage.chunkBytes, dataStorage.cacheBytes);
    }
    std::size_t flush = 0;
    {
        const std::array<std::size_t, 1> origin{0}, extent{cols};
        const std::size_t figure = figureOfWrite(storageOf(id, xVar), origin, extent, flush);
        start();
        check(nc_put_var_double(id, xVar, xs.data()), "x values");
        report("put-x", 0, figure);
    }
    for (int k = 0; k <= grids; ++k) {
        const bool last = k == grids;  // the total after the grids
        if (!last) {
            const std::array<std::size_t, 1> at{std::size_t(k)}, one{1};
            const double time = k + 1;
            const std::size_t figure = figureOfWrite(storageOf(id, timeVar), at, one, flush);
            start();
            check(nc_put_var1_double(id, timeVar, at.data(), &time), "time value");
            report("put-time", k + 1, figure);
        }
        const std::array<std::size_t, 3> s3{std::size_t(k), 0, 0}, c3{1, rows, cols};
        const std::array<std::size_t, 2> s2{0, 0}, c2{rows, cols};
        const std::size_t figure =
            last ? figureOfWrite(totalStorage, s2, c2, flush) : figureOfWrite(dataStorage, s3, c3, flush);
        start();
        for (std::size_t i = 0; i < (byRows ? rows : 1); ++i) {
            const std::size_t n = byRows ? 1 : rows;
            const std::size_t r3[3] = {std::size_t(k), i, 0}, n3[3] = {1, n, cols}, r2[2] = {i, 0},
                              n2[2] = {n, cols};
            const int var = last ? total : data;
            const std::size_t* at = last ? r2 : r3;
            const std::size_t* count = last ? n2 : n3;
            if (doubles)
                check(nc_put_vara_double(id, var, at, count, levels.data() + i * cols), "put");
            else
                check(nc_put_vara_float(id, var, at, count, singles.data() + i * cols), "put");
        }
        report(last ? "put-total" : "put-grid", k + 1, figure);
        if (netcdf4) {
            start();
            check(nc_sync(id), "sync");
            report("sync", k + 1, flush);
        }
    }
    start();
    check(nc_close(id), "close");
    report("close", grids + 1, flush);
    return 0;
}
