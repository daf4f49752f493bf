// The netCDF C library, loaded when the first netCDF routine is called: a run that writes no
// netCDF file never loads it (nor the libraries it pulls in). Only the netCDF wrapper
// (ncfile.h) and the status check (gridchecks.h) call through this table.
#pragma once

#include <netcdf.h>

#include <cstddef>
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
    const char* (*strerror)(int status) = nullptr;
    const char* (*inq_libvers)() = nullptr;
};

// The library's file names tried in turn: the versioned name it was built against, then the
// development link name.
std::vector<std::string> netcdfLibraryNames();

// Opens the first of names that loads and resolves every routine of NetcdfApi into api.
// False, with the loader's reason in why, when none does.
bool openNetcdfLibrary(const std::vector<std::string>& names, NetcdfApi& api, std::string& why);

// Whether a reason of the dynamic loader is memory it could not have (a segment it could not
// map under an address-space limit): the library is there, the system has no room for it.
bool loaderReasonIsMemory(std::string_view reason);

// The routines of the library, loaded on the first call. When the library cannot be loaded
// the run ends with "ERROR - Could not load the netCDF library ..." through EXITS; when it
// could not be mapped for want of memory, a line with the loader's reason and the allocation
// error.
const NetcdfApi& netcdfApi();

// Whether the library has been loaded in this run (start-up never loads it).
bool netcdfLoaded();

}  // namespace gm::grids
