#include "platform/os_paths.h"

#include <filesystem>
#include <system_error>

#include "platform/files.h"

namespace gm::platform {

std::string fullPath(std::string_view name) {
    std::string mapped = osPath(name);
    if (mapped.empty()) return {};
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(mapped, error);
    if (error) return {};
    return absolute.lexically_normal().string();
}

}  // namespace gm::platform
