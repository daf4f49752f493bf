/*
 * Loads the netCDF C library on first use with dlopen and resolves each routine the program calls
 * into a NetcdfApi table held in a function-local static. netcdfApi hands openNetcdfLibrary the
 * names from netcdfLibraryNames. openNetcdfLibrary tries them in order, collects the loader's
 * reasons without repeats, and keeps the first library whose every symbol resolves, leaving its
 * handle open. If none loads, the reasons and the memory checks decide whether allocationFailed is
 * called before the error line and EXITS. netcdfLoaded reports whether that load has succeeded.
 */
#include "grids/ncloader.h"

#include <dlfcn.h>

#include <string_view>

#include "core/exits.h"
#include "grids/gridchecks.h"
#include "platform/console.h"
#include "platform/memory.h"

#ifndef GM_NETCDF_SONAME
// Default versioned name, which the build can replace by defining GM_NETCDF_SONAME.
#define GM_NETCDF_SONAME "libnetcdf.so.19"
#endif

namespace gm::grids {

namespace {

// loaded turns true only after a library resolved fully, so later calls return api without
// reloading.
struct LoaderState {
    bool loaded = false;
    NetcdfApi api;
};
LoaderState& loader() {
    static LoaderState s;
    return s;
}

template <class F>
bool resolve(void* handle, const char* symbol, F& target, std::string& missing) {
    void* p = dlsym(handle, symbol);
    if (p == nullptr) {
        if (!missing.empty()) missing += ", ";
        missing += symbol;
        return false;
    }
    target = reinterpret_cast<F>(p);
    return true;
}

bool resolveAll(void* h, NetcdfApi& a, std::string& missing) {
    // &= rather than && tries every symbol, so missing names all absent routines: with nc_sync and
    // nc_strerror absent, missing is "nc_sync, nc_strerror".
    bool ok = true;
    ok &= resolve(h, "nc_create", a.create, missing);
    ok &= resolve(h, "nc_close", a.close, missing);
    ok &= resolve(h, "nc_sync", a.sync, missing);
    ok &= resolve(h, "nc_enddef", a.enddef, missing);
    ok &= resolve(h, "nc_def_dim", a.def_dim, missing);
    ok &= resolve(h, "nc_def_var", a.def_var, missing);
    ok &= resolve(h, "nc_def_var_deflate", a.def_var_deflate, missing);
    ok &= resolve(h, "nc_put_att_text", a.put_att_text, missing);
    ok &= resolve(h, "nc_put_att_float", a.put_att_float, missing);
    ok &= resolve(h, "nc_put_att_double", a.put_att_double, missing);
    ok &= resolve(h, "nc_put_var_float", a.put_var_float, missing);
    ok &= resolve(h, "nc_put_var_double", a.put_var_double, missing);
    ok &= resolve(h, "nc_put_vara_float", a.put_vara_float, missing);
    ok &= resolve(h, "nc_put_vara_double", a.put_vara_double, missing);
    ok &= resolve(h, "nc_put_var1_float", a.put_var1_float, missing);
    ok &= resolve(h, "nc_put_var1_double", a.put_var1_double, missing);
    ok &= resolve(h, "nc_inq_varndims", a.inq_varndims, missing);
    ok &= resolve(h, "nc_inq_vardimid", a.inq_vardimid, missing);
    ok &= resolve(h, "nc_inq_dimlen", a.inq_dimlen, missing);
    ok &= resolve(h, "nc_inq_vartype", a.inq_vartype, missing);
    ok &= resolve(h, "nc_inq_type", a.inq_type, missing);
    ok &= resolve(h, "nc_inq_var_chunking", a.inq_var_chunking, missing);
    ok &= resolve(h, "nc_get_var_chunk_cache", a.get_var_chunk_cache, missing);
    ok &= resolve(h, "nc_set_var_chunk_cache", a.set_var_chunk_cache, missing);
    ok &= resolve(h, "nc_strerror", a.strerror, missing);
    ok &= resolve(h, "nc_inq_libvers", a.inq_libvers, missing);
    return ok;
}

// A reason added to why, unless it is there already.
void addReason(std::string& why, const std::string& reason) {
    // Wrapping both sides in "; " matches only whole entries: for why "a; bc" and reason "b", ";
    // a; bc; " does not contain "; b; ", so "b" is appended.
    if (("; " + why + "; ").find("; " + reason + "; ") != std::string::npos) return;
    if (!why.empty()) why += "; ";
    why += reason;
}

}  // namespace

bool loaderReasonIsMapping(std::string_view reason) {
    // The static TLS block is a fixed room of the loader's, full whatever memory is free: the
    // library cannot be loaded into this process, memory or not.
    if (reason.find("static TLS block") != std::string_view::npos) return false;
    // "annot allocate memory" matches the message whether it starts with "Cannot" or "cannot".
    for (const std::string_view memory :
         {"failed to map segment", "cannot map zero-fill pages", "annot allocate memory", "out of memory"})
        if (reason.find(memory) != std::string_view::npos) return true;
    return false;
}

bool loadStoppedByMemory(bool mappingFailed, bool memoryCheckFails, std::int64_t addressSpaceLeft) {
    if (!mappingFailed) return false;
    // addressSpaceLeft of -1 means no limit and never counts; with a limit leaving 100 MB, 100 MB
    // < 128 MB gives true.
    return memoryCheckFails || (addressSpaceLeft >= 0 && addressSpaceLeft < std::int64_t(kLibraryMapBytes));
}

std::vector<std::string> netcdfLibraryNames() {
    std::vector<std::string> names{GM_NETCDF_SONAME};
    // The development name is added only when it differs, so an overridden GM_NETCDF_SONAME of
    // "libnetcdf.so" is tried once.
    if (names.front() != "libnetcdf.so") names.emplace_back("libnetcdf.so");
    return names;
}

bool openNetcdfLibrary(const std::vector<std::string>& names, NetcdfApi& api, std::string& why,
                       bool* mappingFailed) {
    why.clear();
    if (mappingFailed != nullptr) *mappingFailed = false;
    for (const std::string& name : names) {
        // Plain library names only: the system's search path decides where it comes from.
        void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* e = dlerror();
            // dlerror can return null, so the name stands in as the reason.
            const std::string reason = e != nullptr ? std::string(e) : name + ": cannot be loaded";
            addReason(why, reason);
            if (mappingFailed != nullptr && loaderReasonIsMapping(reason)) *mappingFailed = true;
            continue;
        }
        // Resolving into a fresh table means a library lacking some symbols never leaves api
        // partly filled.
        NetcdfApi candidate;
        std::string missing;
        if (resolveAll(handle, candidate, missing)) {
            api = candidate;
            return true;
        }
        addReason(why, name + " lacks " + missing);
        // Only a library that lacked symbols is closed; the one that resolved stays mapped for the
        // rest of the run.
        dlclose(handle);
    }
    return false;
}

const NetcdfApi& netcdfApi() {
    LoaderState& s = loader();
    if (s.loaded) return s.api;
    std::string why;
    bool mappingFailed = false;
    if (!openNetcdfLibrary(netcdfLibraryNames(), s.api, why, &mappingFailed)) {
        // memoryAvailable is consulted only when a mapping failed, because of the && in the
        // argument.
        platform::Console& con = platform::console();
        con.newline();
        // A segment the loader could not map, or memory it could not have, is memory only where
        // memory is short: glibc says the same of a file on a folder that may not hold programs.
        if (loadStoppedByMemory(mappingFailed, mappingFailed && !platform::memoryAvailable(kLoadBytes),
                                platform::addressSpaceLeft())) {
            // Not a missing package: the system had no room to map the libraries.
            con.line("The netCDF library (" + netcdfLibraryNames().front() +
                     "), which netCDF output needs, could not be loaded: " + why);
            allocationFailed();
        }
        con.line("ERROR - Could not load the netCDF library (" + netcdfLibraryNames().front() +
                 "), which netCDF output needs: " + why);
        core::EXITS();
    }
    // Reached only after a successful open, since a failed open ends in EXITS.
    s.loaded = true;
    return s.api;
}

bool netcdfLoaded() { return loader().loaded; }

}  // namespace gm::grids
