#include "platform/dirs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/files.h"

namespace gm::core {

bool wildcardMatch(std::string_view pattern, std::string_view name) {
    // Greedy matching with one back-track point: linear in practice, never exponential.
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string> listMatchingFiles(std::string_view pattern) {
    std::vector<std::string> result;
    std::string mapped = osPath(pattern);
    size_t cut = mapped.rfind('/');
    std::string leaf = cut == std::string::npos ? mapped : mapped.substr(cut + 1);
    // The folder part as the caller wrote it, so that the names keep the caller's form.
    std::string_view written = pattern.substr(0, pattern.find_last_not_of(' ') + 1);
    std::string folderWritten(cut == std::string::npos ? std::string_view() : written.substr(0, cut + 1));
    if (leaf.find('*') == std::string::npos) {
        if (fileExists(mapped)) result.emplace_back(written);
        return result;
    }
    std::string folder = cut == std::string::npos ? "." : mapped.substr(0, cut + 1);
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    std::vector<std::string> names;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        if (!it->is_regular_file(fec)) continue;
        std::string entry = it->path().filename().string();
        if (wildcardMatch(leaf, entry)) names.push_back(std::move(entry));
    }
    std::sort(names.begin(), names.end());
    result.reserve(names.size());
    for (const std::string& name : names) result.push_back(folderWritten + name);
    return result;
}

bool createFolders(std::string_view folder, std::string* error) {
    std::string path = osPath(folder);
    if (path.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (std::filesystem::is_directory(path)) return true;
    if (error) *error = ec ? ec.message() : std::string("not a folder");
    return false;
}

bool folderExists(std::string_view folder) {
    std::error_code ec;
    return std::filesystem::is_directory(osPath(folder), ec);
}

}  // namespace gm::core
