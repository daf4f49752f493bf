#include "grids/ncfile.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

#include "core/exits.h"
#include "core/numbers.h"
#include "geometry/regionwalk.h"
#include "grids/grid.h"
#include "grids/gridchecks.h"
#include "grids/gridfiles.h"
#include "grids/ncloader.h"
#include "grids/valuenotes.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/outputs.h"

namespace gm::grids {

namespace {

std::string cstr(std::string_view s) { return std::string(s); }

std::size_t product(std::span<const std::size_t> count) {
    std::size_t n = 1;
    for (std::size_t c : count) n *= c;
    return n;
}

// A call that would make the library read past the caller's values: a fault of the caller.
[[noreturn]] void misuse(std::string_view what) {
    geometry::detail::geometryMisuse("netCDF " + std::string(what));
}

// The library, for a call: never once the libraries may not be called again (the library, HDF5
// beneath it, does not get through its own work without memory: it crashes), so the run ends
// with the allocation error instead.
const NetcdfApi& library() {
    if (platform::librariesMayNotBeCalledAgain()) throw std::bad_alloc();
    // Loading maps the library and its own (HDF5 among them) and sets them up.
    if (!netcdfLoaded() && !platform::memoryAvailable(kLoadBytes)) throw std::bad_alloc();
    return netcdfApi();
}

// What any call may ask for, so that memory short of it ends the run with the allocation error
// before the call rather than in the library's middle: HDF5 sets itself up on the first file (1.4
// MB), a definition or attribute takes little, a variable stored whole is written through small
// buffers; the rest is a margin for the heap's own growth and for what the library held beyond
// the figures of ncWriteBytes and ncFlushBytes where it was measured (0.4 MB at most).
constexpr std::size_t kCallBytes = std::size_t(4) << 20;

std::size_t plus(std::size_t a, std::size_t b) {
    return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max() : a + b;
}
std::size_t times(std::size_t a, std::size_t b) {
    return b != 0 && a > std::numeric_limits<std::size_t>::max() / b ? std::numeric_limits<std::size_t>::max()
                                                                     : a * b;
}

// The memory for a call into the library, asked for and given back: the allocation error when it
// cannot be had.
void reserveForCall(std::size_t bytes) {
    if (!platform::memoryAvailable(bytes)) throw std::bad_alloc();
}

}  // namespace

std::size_t ncWriteBytes(std::size_t chunkBytes, std::size_t cacheBytes, std::size_t chunksTouched) {
    if (chunkBytes == 0 || chunksTouched == 0) return 0;
    const std::size_t cached = std::min(times(chunksTouched, chunkBytes), std::max(cacheBytes, chunkBytes));
    return plus(cached, ncFlushBytes(chunkBytes));
}

std::size_t ncFlushBytes(std::size_t chunkBytes) { return times(2, chunkBytes); }

std::size_t ncChunksTouched(std::span<const std::size_t> chunk, std::span<const std::size_t> start,
                            std::span<const std::size_t> count) {
    std::size_t n = 1;
    for (std::size_t d = 0; d < count.size(); ++d) {
        if (count[d] == 0) return 0;
        // A dimension without a chunk length (a variable stored whole) is one piece.
        if (d >= chunk.size() || chunk[d] == 0) continue;
        const std::size_t c = chunk[d];
        const std::size_t from = d < start.size() ? start[d] : 0;
        const std::size_t first = from / c;
        const std::size_t last = plus(from, count[d] - 1) / c;
        n = times(n, last - first + 1);
    }
    return n;
}

NcCache ncRowCache(std::span<const std::size_t> chunk, std::size_t chunkBytes,
                   std::span<const std::size_t> start, std::span<const std::size_t> count, NcCache current) {
    if (chunkBytes == 0 || count.empty() || std::find(count.begin(), count.end(), 0) != count.end())
        return current;
    std::vector<std::size_t> row(count.size(), 1);
    row.back() = count.back();
    const std::size_t across = ncChunksTouched(chunk, start, row);
    return NcCache{std::max(current.bytes, times(across, chunkBytes)), std::max(current.slots, across)};
}

std::string netcdfErrorText(int status) {
    const char* text = library().strerror(status);
    return text != nullptr ? std::string(text) : std::string();
}

NcFile::~NcFile() {
    if (!open_) return;
    const bool stillOpen = live_ && live_->id >= 0;
    const std::size_t flush = plus(kCallBytes, live_ ? live_->flushBytes : 0);
    const int id = ncid_;
    forget();
    // Never closed by its owner: not complete, so discarded whatever the library does with it.
    // The library is called only when it can get through: not once the libraries may not be
    // called again, nor while an error (memory gone, as a rule) is carried past this file, nor
    // without memory for the close. It then keeps the file open, and is not called again.
    if (stillOpen) {
        if (!platform::librariesMayNotBeCalledAgain() && std::uncaught_exceptions() == 0 &&
            platform::memoryAvailable(flush)) {
            netcdfApi().close(id);
        } else {
            platform::noteLibrariesMayNotBeCalledAgain();
        }
    }
    platform::discardOutput(staged_);
}

void NcFile::forget() {
    if (exitCloser_ != 0) core::removeExitCloser(exitCloser_);
    exitCloser_ = 0;
    if (live_) live_->id = -1;
    live_.reset();
    storage_.clear();
    ready_ = Box{};
    open_ = false;
    ncid_ = -1;
}

// A failed call ends the run (NCCHECK). The library may then hold the file in a state that its own
// clean-up at the process's end cannot get through (HDF5's crashed over a file whose close had
// failed): once the end has closed the file (its exit closer), or at once when no file of it is
// open, the library is not called again.
void NcFile::check(int status, std::string_view label) const {
    if (status != NC_NOERR) {
        if (open_ && live_ && live_->id >= 0) {
            live_->failed = true;
        } else {
            platform::noteLibrariesMayNotBeCalledAgain();
        }
    }
    NCCHECK(status, label);
}

void NcFile::checkOpen(std::string_view label) const {
    if (!open_ || !live_ || live_->id < 0) misuse(std::string(label) + " on a file that is not open");
}

void NcFile::create(const std::string& path, NcFormat format, std::string_view label) {
    if (open_) misuse(std::string(label) + " while a file is open");
    const NetcdfApi& api = library();
    const int mode = NC_CLOBBER | (format == NcFormat::netcdf4 ? NC_NETCDF4 : 0);
    int id = -1;
    // Written under a temporary name until it is closed complete.
    staged_ = platform::stageOutput(path);
    reserveForCall(kCallBytes);
    // The library makes the file by its name: a signal's clean-up waits until it has.
    struct CreateCall {
        const NetcdfApi& api;
        const char* path;
        int mode;
        int& id;
    } call{api, staged_.path.c_str(), mode, id};
    const int created = platform::createStagedHeld(
        [](void* c) {
            auto& k = *static_cast<CreateCall*>(c);
            return k.api.create(k.path, k.mode, &k.id);
        },
        &call);
    if (created != NC_NOERR) {
        // The library's reason for a file it cannot make is no guide (a netCDF-4 file gets
        // "Permission denied" whatever the cause), so the system's, as the file's status and its
        // folder's show it, comes first.
        platform::noteLibrariesMayNotBeCalledAgain();
        const std::string reason = platform::reasonPathCannotBeWritten(staged_.path);
        if (!reason.empty()) ncFailure(label, reason);
        NCCHECK(created, label);
    }
    ncid_ = id;
    open_ = true;
    path_ = path;
    live_ = std::make_shared<LiveFile>(LiveFile{id, 0});
    // Closed by every end of the run, so an error never leaves it half-written.
    exitCloser_ = core::addExitCloser([live = live_, path, staged = staged_]() {
        if (live->id < 0) return true;
        // The libraries not to be called again, or memory short of what the close needs: the file
        // is not complete (the run ends with its error) and the library is not called again; it
        // keeps the file.
        const bool barred = platform::librariesMayNotBeCalledAgain();
        if (barred || !platform::memoryAvailable(plus(kCallBytes, live->flushBytes))) {
            live->id = -1;
            platform::discardOutput(staged);
            if (barred) return true;
            throw std::bad_alloc();  // said by the end as memory that ran out
        }
        const int status = netcdfApi().close(live->id);
        live->id = -1;
        std::string why;
        if (status != NC_NOERR) why = netcdfErrorText(status);
        // A library that failed on the file, before or in its close, is not called again.
        if (live->failed || status != NC_NOERR) platform::noteLibrariesMayNotBeCalledAgain();
        if (status == NC_NOERR && platform::commitOutput(staged, &why)) return true;
        platform::discardOutput(staged);
        platform::console().newline();
        platform::console().line("ERROR - Could not close netCDF file \"" + path + "\" (" + why + ").");
        return false;
    });
}

int NcFile::defineDimension(std::string_view name, std::size_t length, std::string_view label) {
    checkOpen(label);
    int dimid = -1;
    reserveForCall(kCallBytes);
    check(library().def_dim(ncid_, cstr(name).c_str(), length, &dimid), label);
    return dimid;
}

int NcFile::defineVariable(std::string_view name, nc_type type, std::initializer_list<int> dims,
                           std::string_view label, const NcCompression* compression) {
    return defineVariable(name, type, std::span<const int>(dims.begin(), dims.size()), label, compression);
}

int NcFile::defineVariable(std::string_view name, nc_type type, std::span<const int> dims,
                           std::string_view label, const NcCompression* compression) {
    checkOpen(label);
    const NetcdfApi& api = library();
    reserveForCall(kCallBytes);
    int varid = -1;
    check(api.def_var(ncid_, cstr(name).c_str(), type, static_cast<int>(dims.size()), dims.data(), &varid),
          label);
    if (compression != nullptr) {
        check(api.def_var_deflate(ncid_, varid, compression->shuffle ? 1 : 0, compression->level != 0 ? 1 : 0,
                                  compression->level),
              label);
    }
    return varid;
}

void NcFile::putText(int varid, std::string_view name, std::string_view value, std::string_view label) {
    checkOpen(label);
    reserveForCall(kCallBytes);
    check(library().put_att_text(ncid_, varid, cstr(name).c_str(), value.size(), value.data()), label);
}

void NcFile::putReal(int varid, std::string_view name, float value, std::string_view label) {
    checkOpen(label);
    reserveForCall(kCallBytes);
    check(library().put_att_float(ncid_, varid, cstr(name).c_str(), NC_FLOAT, 1, &value), label);
}

void NcFile::putReal(int varid, std::string_view name, double value, std::string_view label) {
    checkOpen(label);
    reserveForCall(kCallBytes);
    check(library().put_att_double(ncid_, varid, cstr(name).c_str(), NC_DOUBLE, 1, &value), label);
}

void NcFile::endDefine(std::string_view label) {
    checkOpen(label);
    reserveForCall(kCallBytes);
    check(library().enddef(ncid_), label);
}

std::vector<std::size_t> NcFile::variableShape(int varid, std::string_view label) const {
    const NetcdfApi& api = library();
    int ndims = 0;
    check(api.inq_varndims(ncid_, varid, &ndims), label);
    std::vector<int> dims(static_cast<std::size_t>(ndims > 0 ? ndims : 0));
    if (ndims > 0) check(api.inq_vardimid(ncid_, varid, dims.data()), label);
    std::vector<std::size_t> shape(dims.size());
    for (std::size_t d = 0; d < dims.size(); ++d) check(api.inq_dimlen(ncid_, dims[d], &shape[d]), label);
    return shape;
}

void NcFile::readCache(int varid, Storage& s, std::string_view label) const {
    check(library().get_var_chunk_cache(ncid_, varid, &s.cacheBytes, &s.cacheSlots, &s.preemption), label);
}

NcFile::Storage& NcFile::storageOf(int varid, std::string_view label) {
    const auto known = storage_.find(varid);
    if (known != storage_.end()) return known->second;
    const NetcdfApi& api = library();
    Storage s;
    int ndims = 0;
    check(api.inq_varndims(ncid_, varid, &ndims), label);
    std::vector<std::size_t> chunk(static_cast<std::size_t>(ndims > 0 ? ndims : 0));
    int layout = NC_CONTIGUOUS;
    check(api.inq_var_chunking(ncid_, varid, &layout, chunk.data()), label);
    if (layout == NC_CHUNKED) {
        nc_type type = NC_NAT;
        std::size_t bytes = 0;
        check(api.inq_vartype(ncid_, varid, &type), label);
        check(api.inq_type(ncid_, type, nullptr, &bytes), label);
        for (const std::size_t c : chunk) bytes = times(bytes, c);
        readCache(varid, s, label);
        s.chunk = std::move(chunk);
        s.chunkBytes = bytes;
    }
    return storage_.emplace(varid, std::move(s)).first->second;
}

void NcFile::reserveForWrite(int varid, std::span<const std::size_t> start,
                             std::span<const std::size_t> count, std::string_view label) {
    const Storage& s = storageOf(varid, label);
    // What the write leaves to be written out becomes what a later sync or close asks for.
    live_->flushBytes = std::max(live_->flushBytes, ncFlushBytes(s.chunkBytes));
    reserveForCall(
        plus(kCallBytes, ncWriteBytes(s.chunkBytes, s.cacheBytes, ncChunksTouched(s.chunk, start, count))));
}

void NcFile::checkRank(int varid, std::size_t entries, std::string_view label) const {
    int ndims = 0;
    check(library().inq_varndims(ncid_, varid, &ndims), label);
    if (static_cast<std::size_t>(ndims) != entries)
        misuse(std::string(label) + " with " + std::to_string(entries) + " indexes for " +
               std::to_string(ndims) + " dimensions");
}

namespace {

// The library routine for a value type.
template <class T>
auto putWhole(const NetcdfApi& api) {
    if constexpr (std::is_same_v<T, float>)
        return api.put_var_float;
    else
        return api.put_var_double;
}
template <class T>
auto putArea(const NetcdfApi& api) {
    if constexpr (std::is_same_v<T, float>)
        return api.put_vara_float;
    else
        return api.put_vara_double;
}
template <class T>
auto putOne(const NetcdfApi& api) {
    if constexpr (std::is_same_v<T, float>)
        return api.put_var1_float;
    else
        return api.put_var1_double;
}

}  // namespace

template <class T>
void NcFile::putWholeOf(int varid, std::span<const T> values, std::string_view label) {
    checkOpen(label);
    const std::vector<std::size_t> shape = variableShape(varid, label);
    if (values.size() < product(shape)) misuse(std::string(label) + " short of values");
    const std::vector<std::size_t> origin(shape.size(), 0);
    reserveForWrite(varid, origin, shape, label);
    check(putWhole<T>(library())(ncid_, varid, values.data()), label);
}

template <class T>
void NcFile::putSlabOf(int varid, std::span<const std::size_t> start, std::span<const std::size_t> count,
                       std::span<const T> values, std::string_view label) {
    checkOpen(label);
    if (start.size() != count.size()) misuse(std::string(label) + " start and count differ in length");
    checkRank(varid, count.size(), label);
    if (values.size() < product(count)) misuse(std::string(label) + " short of values");
#ifndef NDEBUG
    // The memory for it was asked for by the check of its grid (readyForGrid), which must come first.
    bool inBox = varid == ready_.varid && count.size() == ready_.count.size();
    for (std::size_t d = 0; inBox && d < count.size(); ++d)
        inBox = start[d] >= ready_.start[d] && count[d] <= ready_.count[d] &&
                start[d] - ready_.start[d] <= ready_.count[d] - count[d];
    if (!inBox) misuse(std::string(label) + " outside the grid whose memory was checked");
#endif
    check(putArea<T>(library())(ncid_, varid, start.data(), count.data(), values.data()), label);
}

template <class T>
void NcFile::putValueOf(int varid, std::span<const std::size_t> index, T value, std::string_view label) {
    checkOpen(label);
    checkRank(varid, index.size(), label);
    const std::vector<std::size_t> one(index.size(), 1);
    reserveForWrite(varid, index, one, label);
    check(putOne<T>(library())(ncid_, varid, index.data(), &value), label);
}

void NcFile::putVariable(int varid, std::span<const float> values, std::string_view label) {
    putWholeOf(varid, values, label);
}
void NcFile::putVariable(int varid, std::span<const double> values, std::string_view label) {
    putWholeOf(varid, values, label);
}
void NcFile::putSlab(int varid, std::span<const std::size_t> start, std::span<const std::size_t> count,
                     std::span<const float> values, std::string_view label) {
    putSlabOf(varid, start, count, values, label);
}
void NcFile::putSlab(int varid, std::span<const std::size_t> start, std::span<const std::size_t> count,
                     std::span<const double> values, std::string_view label) {
    putSlabOf(varid, start, count, values, label);
}
void NcFile::putValue(int varid, std::span<const std::size_t> index, float value, std::string_view label) {
    putValueOf(varid, index, value, label);
}
void NcFile::putValue(int varid, std::span<const std::size_t> index, double value, std::string_view label) {
    putValueOf(varid, index, value, label);
}

// The library's cache keeps a chunk written in part until it must make room, then filters it and
// writes it out, and reads it back for the next part. Rows across more chunks than it keeps would
// cost each chunk that at every row; a cache that keeps them all costs each chunk one filtering,
// as one call writing the whole box does.
void NcFile::cacheRowsOf(int varid, std::span<const std::size_t> start, std::span<const std::size_t> count) {
    constexpr std::string_view label = "nf90_set_var_chunk_cache";
    Storage& s = storageOf(varid, "readyForGrid");
    const NcCache now{s.cacheBytes, s.cacheSlots};
    const NcCache rows = ncRowCache(s.chunk, s.chunkBytes, start, count, now);
    if (rows.bytes == now.bytes && rows.slots == now.slots) return;
    const NetcdfApi& api = library();
    // The library opens the variable again with the new cache, writing out what it held of it
    // first (a chunk at a time, through its two buffers); the cache's slots are a table of pointers.
    reserveForCall(plus(plus(kCallBytes, ncFlushBytes(s.chunkBytes)), times(rows.slots, sizeof(void*))));
    check(api.set_var_chunk_cache(ncid_, varid, rows.bytes, rows.slots, s.preemption), label);
    readCache(varid, s, label);
}

void NcFile::readyForGrid(int varid, std::span<const std::size_t> start, std::span<const std::size_t> count,
                          NcSlabs slabs) {
    checkOpen("readyForGrid");
    if (start.size() != count.size()) misuse("readyForGrid start and count differ in length");
    ready_ = Box{varid, std::vector<std::size_t>(start.begin(), start.end()),
                 std::vector<std::size_t>(count.begin(), count.end())};
    if (slabs == NcSlabs::rows) cacheRowsOf(varid, start, count);
    reserveForWrite(varid, start, count, "readyForGrid");
}

void NcFile::sync(std::string_view label) {
    checkOpen(label);
    const NetcdfApi& api = library();
    ready_ = Box{};
    reserveForCall(plus(kCallBytes, live_->flushBytes));
    check(api.sync(ncid_), label);
}

void NcFile::close(std::string_view label) {
    checkOpen(label);
    const NetcdfApi& api = library();
    reserveForCall(plus(kCallBytes, live_->flushBytes));
    const int id = ncid_;
    // Forgotten first: a failed close ends the run, whose closers must not close it again.
    forget();
    check(api.close(id), label);
    std::string why;
    if (!platform::commitOutput(staged_, &why))
        core::fileFailure("Could not write out and close file \"" + path_ + "\" (" + why + ").");
}

std::int64_t ncNotedValuesOnFill(const Grid& grid, float fill) {
    const float* v = grid.data();
    std::int64_t count = 0;
    if (const ValueNotes* notes = grid.notes())
        notes->forEach([&](std::int64_t c) { count += v[c] == fill; });
    return count;
}

void warnValuesOnFill(std::string_view path, float fill, std::initializer_list<NcValuesOnFill> counts) {
    std::string said;
    int named = 0;
    bool one = false;
    for (const NcValuesOnFill& c : counts) {
        if (c.count <= 0) continue;
        if (named > 0) said += " and ";
        said += core::AINTEGER8(c.count) + (c.count == 1 ? " value of " : " values of ");
        if (named == 0) said += std::string(path) + " ";
        said += "variable " + std::string(c.variable);
        one = c.count == 1;
        ++named;
    }
    if (named == 0) return;
    const std::string its = named > 1 ? "their" : "its";
    const bool singular = named == 1 && one;
    platform::console().line("\nWARNING - " + said + (singular ? " equals " : " equal ") + its +
                             " _FillValue " + nodataValueText(fill) +
                             (singular ? " and reads" : " and read") + " as no data.");
}

}  // namespace gm::grids
