#include "platform/os_paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace gm::platform {

std::string osPath(std::string_view name) {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    std::string p(name);
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

std::string fullPath(std::string_view name) {
    std::string mapped = osPath(name);
    if (mapped.empty()) return {};
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(mapped, error);
    if (error) return {};
    return absolute.lexically_normal().string();
}

}  // namespace gm::platform
