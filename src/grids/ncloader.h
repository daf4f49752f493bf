// The netCDF C library, loaded when the first netCDF routine is called: a run that writes no
// netCDF file never loads it (nor the libraries it pulls in). Only the netCDF wrapper
// (ncfile.h) and the status check (gridchecks.h) call through this table.
#pragma once

#include <netcdf.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gm::grids {

// The library routines the program uses, resolved by name.
struct NetcdfApi {
    int (*create)(const char* path, int mode, int* ncid) = nullptr;
    int (*close)(int ncid) = nullptr;
    int (*sync)(int ncid) = nullptr;
    int (*enddef)(int ncid) = nullptr;
    int (*def_dim)(int ncid, const char* name, std::size_t len, int* dimid) = nullptr;
    int (*def_var)(int ncid, const char* name, nc_type type, int ndims, const int* dimids,
                   int* varid) = nullptr;
    int (*def_var_deflate)(int ncid, int varid, int shuffle, int deflate, int level) = nullptr;
    int (*put_att_text)(int ncid, int varid, const char* name, std::size_t len, const char* value) = nullptr;
    int (*put_att_float)(int ncid, int varid, const char* name, nc_type type, std::size_t len,
                         const float* value) = nullptr;
    int (*put_att_double)(int ncid, int varid, const char* name, nc_type type, std::size_t len,
                          const double* value) = nullptr;
    int (*put_var_float)(int ncid, int varid, const float* values) = nullptr;
    int (*put_var_double)(int ncid, int varid, const double* values) = nullptr;
    int (*put_vara_float)(int ncid, int varid, const std::size_t* start, const std::size_t* count,
                          const float* values) = nullptr;
    int (*put_vara_double)(int ncid, int varid, const std::size_t* start, const std::size_t* count,
                           const double* values) = nullptr;
    int (*put_var1_float)(int ncid, int varid, const std::size_t* index, const float* value) = nullptr;
    int (*put_var1_double)(int ncid, int varid, const std::size_t* index, const double* value) = nullptr;
    int (*inq_varndims)(int ncid, int varid, int* ndims) = nullptr;
    int (*inq_vardimid)(int ncid, int varid, int* dimids) = nullptr;
    int (*inq_dimlen)(int ncid, int dimid, std::size_t* len) = nullptr;
    int (*inq_vartype)(int ncid, int varid, nc_type* type) = nullptr;
    int (*inq_type)(int ncid, nc_type type, char* name, std::size_t* size) = nullptr;
    int (*inq_var_chunking)(int ncid, int varid, int* storage, std::size_t* chunks) = nullptr;
    int (*get_var_chunk_cache)(int ncid, int varid, std::size_t* size, std::size_t* slots,
                               float* preemption) = nullptr;
    int (*set_var_chunk_cache)(int ncid, int varid, std::size_t size, std::size_t slots,
                               float preemption) = nullptr;
    const char* (*strerror)(int status) = nullptr;
    const char* (*inq_libvers)() = nullptr;
};

// The library's file names tried in turn: the versioned name it was built against, then the
// development link name.
std::vector<std::string> netcdfLibraryNames();

// Opens the first of names that loads and resolves every routine of NetcdfApi into api. False,
// with the loader's reasons in why (each once, "; " between them), when none does; every name is
// tried. mappingFailed (when given) tells whether a reason is a segment the loader could not map
// or memory it could not have (loaderReasonIsMapping).
bool openNetcdfLibrary(const std::vector<std::string>& names, NetcdfApi& api, std::string& why,
                       bool* mappingFailed = nullptr);

// Whether a reason of the dynamic loader is a mapping or an allocation that failed ("failed to
// map segment from shared object", which glibc says of any segment it cannot map, for want of
// address space or on a folder mounted noexec alike). A full static TLS block is not: it is the
// loader's fixed room, whatever memory is free.
bool loaderReasonIsMapping(std::string_view reason);

// The address space the netCDF library and the libraries it loads map (measured: some 60 MB,
// bench/README.md), twice over: an address-space limit that leaves less is near.
inline constexpr std::size_t kLibraryMapBytes = std::size_t(128) << 20;
// What loading the library may ask for beyond the mapping of its files: asked for before it is
// loaded, and the program's own memory check when a load failed.
inline constexpr std::size_t kLoadBytes = std::size_t(1) << 20;

// Whether memory is what stopped a load in which every name failed: a reason is a mapping or an
// allocation that failed (mappingFailed), and memory is short, as the program's own check finds it
// (memoryCheckFails) or as an address-space limit leaves it (addressSpaceLeft: bytes left under
// it, -1 for no limit).
bool loadStoppedByMemory(bool mappingFailed, bool memoryCheckFails, std::int64_t addressSpaceLeft);

// The routines of the library, loaded on the first call. When the library cannot be loaded
// the run ends with "ERROR - Could not load the netCDF library ..." and the loader's reasons
// through EXITS; when memory is what stopped it (loadStoppedByMemory), with a line giving the
// reasons and the allocation error.
const NetcdfApi& netcdfApi();

// Whether the library has been loaded in this run (start-up never loads it).
bool netcdfLoaded();

}  // namespace gm::grids
