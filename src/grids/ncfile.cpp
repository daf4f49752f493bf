#include "grids/ncfile.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

#include "core/exits.h"
#include "geometry/regionwalk.h"
#include "grids/gridchecks.h"
#include "grids/ncloader.h"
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

// A failed call ends the run. The library may then hold the file in a state that its own
// clean-up at the process's end cannot get through, so the run ends without that clean-up.
void checkStatus(int status, std::string_view label) {
    if (status != NC_NOERR) core::skipLibraryCleanupAtEnd();
    NCCHECK(status, label);
}

// What loading the library may ask for beyond the mapping of its files.
constexpr std::size_t kLoadBytes = std::size_t(1) << 20;

// The library, for a call: never once memory has gone for good (the library, HDF5 beneath it,
// does not get through its own work without memory: it crashes), so the run ends with the
// allocation error instead.
const NetcdfApi& library() {
    if (platform::memoryGone()) throw std::bad_alloc();
    // Loading maps the library and its own (HDF5 among them) and sets them up.
    if (!netcdfLoaded() && !platform::memoryAvailable(kLoadBytes)) throw std::bad_alloc();
    return netcdfApi();
}

// What the library may ask for in one call, so that memory short of it ends the run with the
// allocation error before the call rather than in the library's middle: a few megabytes for any
// call (HDF5 sets itself up on the first file, and a definition or attribute takes little;
// measured at under half a megabyte, the rest a margin for the heap's own growth), and for a grid
// twice its values (a chunk of it is held in the library's cache, then compressed into a buffer
// of its own when written out, at a sync or the close).
constexpr std::size_t kCallBytes = std::size_t(4) << 20;

std::size_t gridCallBytes(std::size_t values) {
    const std::size_t most = (std::numeric_limits<std::size_t>::max() - kCallBytes) / (2 * sizeof(float));
    return kCallBytes + 2 * sizeof(float) * std::min(values, most);
}

// The memory for a call into the library, asked for and given back: the allocation error when it
// cannot be had.
void reserveForCall(std::size_t bytes) {
    if (!platform::memoryAvailable(bytes)) throw std::bad_alloc();
}

}  // namespace

std::string netcdfErrorText(int status) {
    const char* text = library().strerror(status);
    return text != nullptr ? std::string(text) : std::string();
}

NcFile::~NcFile() {
    if (!open_) return;
    const bool stillOpen = live_ && live_->id >= 0;
    const std::size_t flush = live_ ? gridCallBytes(live_->largestGrid) : kCallBytes;
    const int id = ncid_;
    forget();
    // Never closed by its owner: not complete, so discarded whatever the library does with it.
    // The library is called only when it can get through: not while an error (memory gone, as
    // a rule) is carried past this file, nor without memory for the close. It then keeps the file
    // open, and its clean-up at the end of the process, which would close it, is skipped.
    if (stillOpen) {
        if (std::uncaught_exceptions() == 0 && platform::memoryAvailable(flush)) {
            netcdfApi().close(id);
        } else {
            core::skipLibraryCleanupAtEnd();
        }
    }
    platform::discardOutput(staged_);
}

void NcFile::forget() {
    if (exitCloser_ != 0) core::removeExitCloser(exitCloser_);
    exitCloser_ = 0;
    if (live_) live_->id = -1;
    live_.reset();
    open_ = false;
    ncid_ = -1;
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
    const int created = api.create(staged_.path.c_str(), mode, &id);
    if (created != NC_NOERR) {
        // The library's reason for a file it cannot make is no guide (a netCDF-4 file gets
        // "Permission denied" whatever the cause), so the system's, as the file's status and its
        // folder's show it, comes first.
        core::skipLibraryCleanupAtEnd();
        const std::string reason = platform::reasonPathCannotBeWritten(staged_.path);
        if (!reason.empty()) ncFailure(label, reason);
        checkStatus(created, label);
    }
    ncid_ = id;
    open_ = true;
    path_ = path;
    live_ = std::make_shared<LiveFile>(LiveFile{id, 0});
    // Closed by every end of the run, so an error never leaves it half-written.
    exitCloser_ = core::addExitCloser([live = live_, path, staged = staged_]() {
        if (live->id < 0) return true;
        // Memory gone, or short of what the close needs: the file is not complete (the run ends
        // with the allocation error) and the library is not called again; it keeps the file, and
        // its clean-up is skipped.
        const bool gone = platform::memoryGone();
        if (gone || !platform::memoryAvailable(gridCallBytes(live->largestGrid))) {
            live->id = -1;
            core::skipLibraryCleanupAtEnd();
            platform::discardOutput(staged);
            if (gone) return true;
            throw std::bad_alloc();  // said by the end as memory that ran out
        }
        const int status = netcdfApi().close(live->id);
        live->id = -1;
        std::string why;
        if (status != NC_NOERR) core::skipLibraryCleanupAtEnd();
        if (status == NC_NOERR && platform::commitOutput(staged, &why)) return true;
        platform::discardOutput(staged);
        platform::console().newline();
        platform::console().line("ERROR - Could not close netCDF file \"" + path + "\" (" +
                                 (status != NC_NOERR ? netcdfErrorText(status) : why) + ").");
        return false;
    });
}

int NcFile::defineDimension(std::string_view name, std::size_t length, std::string_view label) {
    checkOpen(label);
    int dimid = -1;
    reserveForCall(kCallBytes);
    checkStatus(library().def_dim(ncid_, cstr(name).c_str(), length, &dimid), label);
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
    checkStatus(
        api.def_var(ncid_, cstr(name).c_str(), type, static_cast<int>(dims.size()), dims.data(), &varid),
        label);
    if (compression != nullptr) {
        checkStatus(api.def_var_deflate(ncid_, varid, compression->shuffle ? 1 : 0,
                                        compression->level != 0 ? 1 : 0, compression->level),
                    label);
    }
    return varid;
}

void NcFile::putText(int varid, std::string_view name, std::string_view value, std::string_view label) {
    checkOpen(label);
    reserveForCall(kCallBytes);
    checkStatus(library().put_att_text(ncid_, varid, cstr(name).c_str(), value.size(), value.data()), label);
}

void NcFile::putReal(int varid, std::string_view name, float value, std::string_view label) {
    checkOpen(label);
    reserveForCall(kCallBytes);
    checkStatus(library().put_att_float(ncid_, varid, cstr(name).c_str(), NC_FLOAT, 1, &value), label);
}

void NcFile::putReal(int varid, std::string_view name, double value, std::string_view label) {
    checkOpen(label);
    reserveForCall(kCallBytes);
    checkStatus(library().put_att_double(ncid_, varid, cstr(name).c_str(), NC_DOUBLE, 1, &value), label);
}

void NcFile::endDefine(std::string_view label) {
    checkOpen(label);
    reserveForCall(kCallBytes);
    checkStatus(library().enddef(ncid_), label);
}

std::size_t NcFile::variableSize(int varid, std::string_view label) const {
    const NetcdfApi& api = library();
    int ndims = 0;
    checkStatus(api.inq_varndims(ncid_, varid, &ndims), label);
    std::vector<int> dims(static_cast<std::size_t>(ndims > 0 ? ndims : 0));
    if (ndims > 0) checkStatus(api.inq_vardimid(ncid_, varid, dims.data()), label);
    std::size_t n = 1;
    for (int d : dims) {
        std::size_t len = 0;
        checkStatus(api.inq_dimlen(ncid_, d, &len), label);
        n *= len;
    }
    return n;
}

void NcFile::checkRank(int varid, std::size_t entries, std::string_view label) const {
    int ndims = 0;
    checkStatus(library().inq_varndims(ncid_, varid, &ndims), label);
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
    if (values.size() < variableSize(varid, label)) misuse(std::string(label) + " short of values");
    reserveForCall(gridCallBytes(values.size_bytes() / sizeof(float)));
    checkStatus(putWhole<T>(library())(ncid_, varid, values.data()), label);
}

template <class T>
void NcFile::putSlabOf(int varid, std::span<const std::size_t> start, std::span<const std::size_t> count,
                       std::span<const T> values, std::string_view label) {
    checkOpen(label);
    if (start.size() != count.size()) misuse(std::string(label) + " start and count differ in length");
    checkRank(varid, count.size(), label);
    if (values.size() < product(count)) misuse(std::string(label) + " short of values");
    checkStatus(putArea<T>(library())(ncid_, varid, start.data(), count.data(), values.data()), label);
}

template <class T>
void NcFile::putValueOf(int varid, std::span<const std::size_t> index, T value, std::string_view label) {
    checkOpen(label);
    checkRank(varid, index.size(), label);
    reserveForCall(kCallBytes);
    checkStatus(putOne<T>(library())(ncid_, varid, index.data(), &value), label);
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

void NcFile::readyForGrid(std::size_t values) {
    if (!open_ || !live_) return;
    live_->largestGrid = std::max(live_->largestGrid, values);
    reserveForCall(gridCallBytes(values));
}

void NcFile::sync(std::string_view label) {
    checkOpen(label);
    reserveForCall(gridCallBytes(live_->largestGrid));
    checkStatus(library().sync(ncid_), label);
}

void NcFile::close(std::string_view label) {
    checkOpen(label);
    reserveForCall(gridCallBytes(live_->largestGrid));
    const int id = ncid_;
    // Forgotten first: a failed close ends the run, whose closers must not close it again.
    forget();
    checkStatus(library().close(id), label);
    std::string why;
    if (!platform::commitOutput(staged_, &why))
        core::fileFailure("Could not write out and close file \"" + path_ + "\" (" + why + ").");
}

}  // namespace gm::grids
