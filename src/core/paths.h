#pragma once
// Taking file paths apart and putting them together.
//
// These routines work on the path text only; they never ask the operating system. Both '/' and
// '\' separate folders; the folder part of a path ends at its last separator of either kind. The
// extension is the text from the last '.' to the end, point included, when that point lies after
// the last separator. Inputs are std::string_view whose trailing blanks never count; results are
// std::string without trailing blanks. Mapping '\' to '/' for the operating system is done by the
// file layer, not here.
//
// Example, "C:\data\depth_max.asc": FILEEXT ".asc", FILENAME "depth_max", FILENAMEEXT
// "depth_max.asc", FILENAMEPATH "C:\data\depth_max", FILEFOLDERPATH "C:\data\",
// FILENAMENO_ "depth", FILENAMEPATHNO_ "C:\data\depth", FILE___EXT "_max".

#include <string>
#include <string_view>

namespace gm::core {

// The extension in lower case, '.' included; empty when there is none.
std::string FILEEXT(std::string_view path);
// The extension with its case kept; empty when there is none.
std::string FILEEXTKC(std::string_view path);
// The name without folder and without extension.
std::string FILENAME(std::string_view path);
// The name with its extension, without folder.
std::string FILENAMEEXT(std::string_view path);
// Folder and name without extension: the base of output names.
std::string FILENAMEPATH(std::string_view path);
// The folder with its final separator; empty when the path has no separator.
std::string FILEFOLDERPATH(std::string_view path);
// FILENAME cut before its last '_'.
std::string FILENAMENO_(std::string_view path);
// FILENAMEPATH cut before the last '_' of its name (an '_' in a folder name is never cut).
std::string FILENAMEPATHNO_(std::string_view path);
// The text from the last '_' of FILENAME to its end, '_' included, in lower case; empty when
// the name has no '_'.
std::string FILE___EXT(std::string_view path);

// Left-adjusts `path` in place and returns it with doubled separators ("\\" or "//") reduced;
// a pair at the very start (a network path) is kept.
std::string CLEANPATH(std::string& path);

// The path with "\..\" (parent) and "\.\" (current folder) steps resolved and doubled
// backslashes after the start reduced.
std::string REMOVEDOTDOT(std::string_view path);

// `file` joined onto `folder` (with '\' when the folder does not end in a separator), then
// REMOVEDOTDOT. A file name holding ':' or "\\" is taken alone; "." when both are blank.
std::string ADDFOLDER(std::string_view folder, std::string_view file);

// Turns an absolute path into a relative folder path in place: "c:\x" becomes "C Drive\x" and a
// leading "\\" or "//" becomes "URL\". Returns 0 when the path was rewritten, -1 otherwise.
int DRIVEPATHTOFOLDER(std::string& path);

}  // namespace gm::core
