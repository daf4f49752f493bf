// A thin wrapper of the netCDF C library for the files the program writes: the grid time
// series (netCDF-4, deflate and shuffle) and the gridded rainfall (classic). Every library
// status goes to NCCHECK with the caller's label, so a failure prints the label and the
// library's text and ends the run. The library is loaded on the first call (ncloader.h).
//
// Positions follow the C interface: dimensions slowest first (time, y, x), start indexes
// from 0. A file that is open when the run ends, normally or on an error, is closed by the end
// of the run (an exit closer), so the library writes out what it holds.
#pragma once

#include <netcdf.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/outputs.h"

namespace gm::grids {

class Grid;

enum class NcFormat {
    classic,  // netCDF classic format
    netcdf4,  // netCDF-4 (HDF5) format: compression and shuffle available
};

// Deflate level (0 none, 1 to 9) and the shuffle filter of a variable of a netCDF-4 file.
struct NcCompression {
    int level = 0;
    bool shuffle = false;
};

// How the values of a grid reach the library: the whole box in one call, or row by row (each call
// one entry of every dimension but the last, and the box's whole length in that).
enum class NcSlabs {
    whole,
    rows,
};

inline constexpr int kNcGlobal = NC_GLOBAL;  // the variable id of global attributes
inline constexpr std::size_t kNcUnlimited = NC_UNLIMITED;

class NcFile {
public:
    NcFile() = default;
    ~NcFile();  // closes a file still open, quietly
    NcFile(const NcFile&) = delete;
    NcFile& operator=(const NcFile&) = delete;

    // Creates the file, replacing one of that name, and leaves it in define mode. A file the
    // library cannot create ends the run with the system's reason where the status of the path
    // and its folder shows one (platform::reasonPathCannotBeWritten), else the library's.
    void create(const std::string& path, NcFormat format, std::string_view label);
    bool isOpen() const { return open_; }
    int id() const { return ncid_; }
    const std::string& path() const { return path_; }

    // Define mode.
    int defineDimension(std::string_view name, std::size_t length, std::string_view label);
    // A variable over the given dimensions (slowest first); with compression (netCDF-4 files)
    // the deflate level and shuffle are set under the same label.
    int defineVariable(std::string_view name, nc_type type, std::initializer_list<int> dims,
                       std::string_view label, const NcCompression* compression = nullptr);
    int defineVariable(std::string_view name, nc_type type, std::span<const int> dims, std::string_view label,
                       const NcCompression* compression = nullptr);
    void putText(int varid, std::string_view name, std::string_view value, std::string_view label);
    void putReal(int varid, std::string_view name, float value, std::string_view label);
    void putReal(int varid, std::string_view name, double value, std::string_view label);
    void endDefine(std::string_view label);

    // Data mode. A whole variable: values must hold every element of its current shape.
    void putVariable(int varid, std::span<const float> values, std::string_view label);
    void putVariable(int varid, std::span<const double> values, std::string_view label);
    // A slab: start and count per dimension; values hold the product of the counts.
    void putSlab(int varid, std::span<const std::size_t> start, std::span<const std::size_t> count,
                 std::span<const float> values, std::string_view label);
    void putSlab(int varid, std::span<const std::size_t> start, std::span<const std::size_t> count,
                 std::span<const double> values, std::string_view label);
    // One value at an index (one entry per dimension).
    void putValue(int varid, std::span<const std::size_t> index, float value, std::string_view label);
    void putValue(int varid, std::span<const std::size_t> index, double value, std::string_view label);

    // Before the slabs of one grid, the box start/count of a variable: the memory the library may
    // need to write it (ncWriteBytes), else the allocation error. A slab must lie in the box of
    // the latest such check (the other calls ask for their memory themselves); one that does not
    // is a fault of the caller, refused in a debug build. For a grid written row by row, a chunk
    // cache that keeps fewer than the chunks a row touches is first made to keep them (ncRowCache),
    // so that each chunk is filled in the cache and written out once, as for the box in one call,
    // rather than put out, filtered and read back at every row.
    void readyForGrid(int varid, std::span<const std::size_t> start, std::span<const std::size_t> count,
                      NcSlabs slabs = NcSlabs::whole);

    void sync(std::string_view label);
    void close(std::string_view label);

private:
    // How the library stores a variable: the entries of its chunk per dimension and the bytes of
    // one chunk (none for a variable stored whole), and its chunk cache: bytes, hash slots and
    // preemption.
    struct Storage {
        std::vector<std::size_t> chunk;
        std::size_t chunkBytes = 0;
        std::size_t cacheBytes = 0;
        std::size_t cacheSlots = 0;
        float preemption = 0;
    };
    void check(int status, std::string_view label) const;
    void checkOpen(std::string_view label) const;
    std::vector<std::size_t> variableShape(int varid, std::string_view label) const;
    void checkRank(int varid, std::size_t entries, std::string_view label) const;
    Storage& storageOf(int varid, std::string_view label);
    void readCache(int varid, Storage& s, std::string_view label) const;
    void cacheRowsOf(int varid, std::span<const std::size_t> start, std::span<const std::size_t> count);
    void reserveForWrite(int varid, std::span<const std::size_t> start, std::span<const std::size_t> count,
                         std::string_view label);
    void forget();
    template <class T>
    void putWholeOf(int varid, std::span<const T> values, std::string_view label);
    template <class T>
    void putSlabOf(int varid, std::span<const std::size_t> start, std::span<const std::size_t> count,
                   std::span<const T> values, std::string_view label);
    template <class T>
    void putValueOf(int varid, std::span<const std::size_t> index, T value, std::string_view label);

    int ncid_ = -1;
    bool open_ = false;
    int exitCloser_ = 0;
    // The library's id while the file is open (the exit closer sets it to -1 when it closes the
    // file, so the file is never closed twice), the most that writing out one chunk of the
    // variables written to it needs (ncFlushBytes), which a sync or the close asks for, and whether
    // a call on it failed (once the closer has closed it, the library is not called again).
    struct LiveFile {
        int id = -1;
        std::size_t flushBytes = 0;
        bool failed = false;
    };
    std::shared_ptr<LiveFile> live_;
    std::map<int, Storage> storage_;  // by variable, as first written
    // The box of the latest grid checked (readyForGrid), in which its slabs must lie.
    struct Box {
        int varid = -1;
        std::vector<std::size_t> start, count;
    };
    Box ready_;
    std::string path_;
    platform::StagedFile staged_;  // the file written under a temporary name until closed complete
};

// A value equal to a variable's _FillValue reads as no value in every reader. The cells of a grid
// noted as holding a value (Grid::notes) that hold `fill`: written into a variable whose
// _FillValue it is, they read so.
std::int64_t ncNotedValuesOnFill(const Grid& grid, float fill);

// How many values of a variable equal its _FillValue.
struct NcValuesOnFill {
    std::string_view variable;
    std::int64_t count = 0;
};
// One WARNING for the file `path`, naming each variable that holds values equal to its _FillValue
// `fill` (the same in each) with their count: "WARNING - 3 values of ser.nc variable data_temporal
// equal its _FillValue -999.0 and read as no data."; nothing when no variable holds one.
void warnValuesOnFill(std::string_view path, float fill, std::initializer_list<NcValuesOnFill> counts);

// The library's text for a status (loads the library).
std::string netcdfErrorText(int status);

// What the netCDF library may newly hold while it writes values into a variable, measured over
// its allocations (bench/README.md): for a chunked variable (chunkBytes: one chunk of it) the
// chunks the write touches, as many as its chunk cache of cacheBytes keeps and one at least (the
// library fills a chunk it cannot keep as well), and the two buffers that a chunk written out
// goes through (its copy filtered, and the filtered form); nothing for a variable stored whole,
// which the library writes through a small buffer of its own (the margin of every call covers it).
std::size_t ncWriteBytes(std::size_t chunkBytes, std::size_t cacheBytes, std::size_t chunksTouched);
// What the library may need to write out a chunk of chunkBytes at a sync or the close: its two
// buffers, the chunk itself being held already.
std::size_t ncFlushBytes(std::size_t chunkBytes);
// The chunks (entries per dimension; none for a variable stored whole, which is one piece) that
// the box start/count of a variable touches.
std::size_t ncChunksTouched(std::span<const std::size_t> chunk, std::span<const std::size_t> start,
                            std::span<const std::size_t> count);

// The chunk cache of a variable (chunk: entries per dimension, chunkBytes: the bytes of one) for
// writing the box start/count row by row: bytes for every chunk one row of the box touches, and as
// many hash slots (the library keeps a chunk in a slot of its own, and the chunks of a row take
// slots that follow one another), never less than the current cache. A row of chunks is a strip of
// the grid as tall as a chunk, its edge chunks whole: at most about the grid's size. The current
// cache for a variable stored whole, or an empty box.
struct NcCache {
    std::size_t bytes = 0;
    std::size_t slots = 0;
};
NcCache ncRowCache(std::span<const std::size_t> chunk, std::size_t chunkBytes,
                   std::span<const std::size_t> start, std::span<const std::size_t> count, NcCache current);

}  // namespace gm::grids
