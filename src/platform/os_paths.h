// Paths as the operating system sees them.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace gm::platform {

// The name as the file system takes it: trailing blanks dropped, every "\" turned into "/".
std::string osPath(std::string_view name);

// The full (absolute, with "." and ".." steps resolved as text) path of a file name, taken
// through osPath; a relative name is taken from the current folder. The file need not
// exist. Empty when no full path can be formed (error tells why: the current folder cannot be
// read); memory that cannot be had to form it throws std::bad_alloc, never an empty path.
std::string fullPath(std::string_view name, std::error_code& error);
std::string fullPath(std::string_view name);

}  // namespace gm::platform
