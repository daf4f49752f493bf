#include "grids/ncfile.h"

#include <type_traits>
#include <vector>

#include "core/exits.h"
#include "geometry/regionwalk.h"
#include "grids/gridchecks.h"
#include "grids/ncloader.h"
#include "platform/console.h"
#include "platform/files.h"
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

}  // namespace

std::string netcdfErrorText(int status) {
    const char* text = netcdfApi().strerror(status);
    return text != nullptr ? std::string(text) : std::string();
}

NcFile::~NcFile() {
    if (!open_) return;
    const bool stillOpen = liveId_ && *liveId_ >= 0;
    const int id = ncid_;
    forget();
    if (stillOpen) netcdfApi().close(id);
    // Never closed by its owner: not complete.
    platform::discardOutput(staged_);
}

void NcFile::forget() {
    if (exitCloser_ != 0) core::removeExitCloser(exitCloser_);
    exitCloser_ = 0;
    if (liveId_) *liveId_ = -1;
    liveId_.reset();
    open_ = false;
    ncid_ = -1;
}

void NcFile::checkOpen(std::string_view label) const {
    if (!open_ || !liveId_ || *liveId_ < 0) misuse(std::string(label) + " on a file that is not open");
}

void NcFile::create(const std::string& path, NcFormat format, std::string_view label) {
    if (open_) misuse(std::string(label) + " while a file is open");
    const NetcdfApi& api = netcdfApi();
    const int mode = NC_CLOBBER | (format == NcFormat::netcdf4 ? NC_NETCDF4 : 0);
    int id = -1;
    // Written under a temporary name until it is closed complete.
    staged_ = platform::stageOutput(path);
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
    liveId_ = std::make_shared<int>(id);
    // Closed by every end of the run, so an error never leaves it half-written.
    exitCloser_ = core::addExitCloser([live = liveId_, path, staged = staged_]() {
        if (*live < 0) return true;
        const int status = netcdfApi().close(*live);
        *live = -1;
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
    checkStatus(netcdfApi().def_dim(ncid_, cstr(name).c_str(), length, &dimid), label);
    return dimid;
}

int NcFile::defineVariable(std::string_view name, nc_type type, std::initializer_list<int> dims,
                           std::string_view label, const NcCompression* compression) {
    return defineVariable(name, type, std::span<const int>(dims.begin(), dims.size()), label, compression);
}

int NcFile::defineVariable(std::string_view name, nc_type type, std::span<const int> dims,
                           std::string_view label, const NcCompression* compression) {
    checkOpen(label);
    const NetcdfApi& api = netcdfApi();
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
    checkStatus(netcdfApi().put_att_text(ncid_, varid, cstr(name).c_str(), value.size(), value.data()),
                label);
}

void NcFile::putReal(int varid, std::string_view name, float value, std::string_view label) {
    checkOpen(label);
    checkStatus(netcdfApi().put_att_float(ncid_, varid, cstr(name).c_str(), NC_FLOAT, 1, &value), label);
}

void NcFile::putReal(int varid, std::string_view name, double value, std::string_view label) {
    checkOpen(label);
    checkStatus(netcdfApi().put_att_double(ncid_, varid, cstr(name).c_str(), NC_DOUBLE, 1, &value), label);
}

void NcFile::endDefine(std::string_view label) {
    checkOpen(label);
    checkStatus(netcdfApi().enddef(ncid_), label);
}

std::size_t NcFile::variableSize(int varid, std::string_view label) const {
    const NetcdfApi& api = netcdfApi();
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
    checkStatus(netcdfApi().inq_varndims(ncid_, varid, &ndims), label);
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
    checkStatus(putWhole<T>(netcdfApi())(ncid_, varid, values.data()), label);
}

template <class T>
void NcFile::putSlabOf(int varid, std::span<const std::size_t> start, std::span<const std::size_t> count,
                       std::span<const T> values, std::string_view label) {
    checkOpen(label);
    if (start.size() != count.size()) misuse(std::string(label) + " start and count differ in length");
    checkRank(varid, count.size(), label);
    if (values.size() < product(count)) misuse(std::string(label) + " short of values");
    checkStatus(putArea<T>(netcdfApi())(ncid_, varid, start.data(), count.data(), values.data()), label);
}

template <class T>
void NcFile::putValueOf(int varid, std::span<const std::size_t> index, T value, std::string_view label) {
    checkOpen(label);
    checkRank(varid, index.size(), label);
    checkStatus(putOne<T>(netcdfApi())(ncid_, varid, index.data(), &value), label);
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

void NcFile::sync(std::string_view label) {
    checkOpen(label);
    checkStatus(netcdfApi().sync(ncid_), label);
}

void NcFile::close(std::string_view label) {
    checkOpen(label);
    const int id = ncid_;
    // Forgotten first: a failed close ends the run, whose closers must not close it again.
    forget();
    checkStatus(netcdfApi().close(id), label);
    std::string why;
    if (!platform::commitOutput(staged_, &why))
        core::fileFailure("Could not write out and close file \"" + path_ + "\" (" + why + ").");
}

}  // namespace gm::grids
