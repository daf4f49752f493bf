// Folders: listing the files that match a name with "*" wildcards, and creating folders.
// Both use the file system directly; no command interpreter is ever involved.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gm::core {

// Files (not folders) whose names match the last component of pattern, where "*" stands for
// any run of characters (none included) and every other character matches itself, case
// sensitively. The folder part of the pattern (through osPath) is taken as it is. The result
// holds the matching paths, the folder part as written in the pattern followed by each name, in
// sorted name order. A pattern without "*" gives the name itself when that file exists. A
// folder that cannot be read gives an empty list.
std::vector<std::string> listMatchingFiles(std::string_view pattern);

// Whether name matches a pattern with "*" wildcards (the matcher of listMatchingFiles).
bool wildcardMatch(std::string_view pattern, std::string_view name);

// Creates a folder and any missing parents (through osPath). True when the folder exists
// afterwards; otherwise false with the system's reason in error.
bool createFolders(std::string_view folder, std::string* error = nullptr);

// Whether a folder of that name exists.
bool folderExists(std::string_view folder);

}  // namespace gm::core
