#include "platform/os_paths.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <new>

namespace gm::platform {

std::string osPath(std::string_view name) {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    std::string p(name);
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

std::string fullPath(std::string_view name, std::error_code& error) {
    error.clear();
    std::string mapped = osPath(name);
    if (mapped.empty()) return {};
    std::filesystem::path absolute = std::filesystem::absolute(mapped, error);
    // The current folder is read into memory of the C library's: its refusal is no answer about
    // the name.
    if (error == std::errc::not_enough_memory) throw std::bad_alloc();
    if (error) return {};
    return absolute.lexically_normal().string();
}

std::string fullPath(std::string_view name) {
    std::error_code ignored;
    return fullPath(name, ignored);
}

}  // namespace gm::platform
