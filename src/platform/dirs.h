// Folders: listing the files that match a name with "*" wildcards, and creating folders.
// Both use the file system directly; no command interpreter is ever involved.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gm::platform {

// The entries but folders whose names match the last component of pattern, where "*" stands for
// any run of characters (none included) and every other character matches itself, case
// sensitively; as the shell's "*", a name that begins with "." only where the pattern's last
// component begins with "." too. Besides files (symbolic links followed) that holds the names
// that cannot be read as one (a broken link, a link loop, a FIFO), which the caller refuses as it
// refuses such a name given alone (fileExists is false for them). The folder part of the pattern
// (through osPath) is taken as it is. The result holds the matching paths, the folder part as
// written in the pattern followed by each name, in the order of their bytes. A pattern without
// "*" gives the name itself when that file exists. A folder that cannot be read gives an empty
// list.
std::vector<std::string> listMatchingFiles(std::string_view pattern);

// Whether name matches a pattern with "*" wildcards (the matcher of listMatchingFiles).
bool wildcardMatch(std::string_view pattern, std::string_view name);

// Names of the entries of a folder (a name mapped by osPath, with its final "/"; empty for the
// current folder) that equal leaf ignoring case, in sorted order; empty when the folder cannot be
// read. The case-insensitive search of companion files (resolveExistingPath) asks this.
std::vector<std::string> folderEntriesIgnoringCase(const std::string& folder, std::string_view leaf);

// Folder listings kept for one run. From this call on, each folder (told apart by its identity
// on disk, however its name is written) is listed at most once by listMatchingFiles and
// folderEntriesIgnoringCase, and every file the run creates through a FileUnit is added to the
// kept listing of its folder, so that a run writing many files into one folder never reads the
// folder again for each of them. Files that others create in a folder already listed are not
// seen by these searches (a name given exactly is always found: it is looked for first).
// Without this call (or after stopKeepingFolderListings) every search lists its folder afresh.
void keepFolderListings();
void stopKeepingFolderListings();
// Adds a file this run has just created (name mapped by osPath) to the kept listing of its
// folder, if that folder has one.
void noteCreatedFile(const std::string& path);
// How many times this process has read a folder's entries (for tests).
std::int64_t folderListingCount();

// Creates a folder and any missing parents (through osPath). True when the folder exists
// afterwards; otherwise false with the system's reason in error.
bool createFolders(std::string_view folder, std::string* error = nullptr);

// Whether a folder of that name exists.
bool folderExists(std::string_view folder);

}  // namespace gm::platform
