#include "platform/dirs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "platform/os_paths.h"
#include "platform/staging.h"

namespace gm::platform {

namespace {

// The entries of one folder as read once, with the files the run created there since.
struct FolderListing {
    // What an entry is, symbolic links followed: a file, a folder, or neither (a broken link, a
    // link loop, a FIFO, a device), which cannot be read as a file.
    enum class Kind { file, folder, other };
    struct Entry {
        std::string name;
        Kind kind = Kind::other;
    };
    std::vector<Entry> entries;
    std::unordered_map<std::string, std::vector<size_t>> byLowerName;  // indices into entries

    static std::string lower(std::string_view name) {
        std::string s(name);
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        return s;
    }
    // Memory that runs out leaves the listing as it was (no index to an entry that is not there).
    void add(std::string name, Kind kind) {
        std::vector<size_t>& same = byLowerName[lower(name)];
        for (size_t k : same)
            if (entries[k].name == name) return;
        entries.push_back({std::move(name), kind});
        try {
            same.push_back(entries.size() - 1);
        } catch (...) {
            entries.pop_back();
            throw;
        }
    }
};

struct KeptListings {
    std::mutex lock;
    bool keep = false;
    std::map<std::pair<uint64_t, uint64_t>, FolderListing> folders;  // by device and inode
    std::atomic<std::int64_t> reads{0};
};

KeptListings& kept() {
    static KeptListings k;
    return k;
}

// What the entry of the open folder is (symbolic links followed).
FolderListing::Kind entryKind(DIR* dir, const struct dirent& entry) {
    using Kind = FolderListing::Kind;
    if (entry.d_type == DT_REG) return Kind::file;
    if (entry.d_type == DT_DIR) return Kind::folder;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return Kind::other;
    struct stat st;
    if (::fstatat(::dirfd(dir), entry.d_name, &st, 0) != 0) return Kind::other;
    return S_ISREG(st.st_mode) ? Kind::file : S_ISDIR(st.st_mode) ? Kind::folder : Kind::other;
}

// Reads the entries of a folder ("" for the current folder); false when it cannot be opened.
// Read with the system's calls, not std::filesystem, whose iterator ends the process when memory
// runs out while it makes an entry: here memory that runs out is a std::bad_alloc, and the
// folder is closed on the way out.
bool readFolder(const std::string& folder, FolderListing& listing) {
    ++kept().reads;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        if (errno == ENOMEM) throw std::bad_alloc();
        return false;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> closing(dir, &::closedir);
    // Stops at the end, or at an error, as the listing so far.
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        listing.add(std::string(name), entryKind(dir, *entry));
    }
    return true;
}

bool folderKey(const std::string& folder, std::pair<uint64_t, uint64_t>& key) {
    struct stat st;
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    key = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return true;
}

// Calls use(listing) with the listing of a folder: the kept one (read now when there is none
// yet) while listings are kept, else one read afresh. False when the folder cannot be read.
template <class Use>
bool withListing(const std::string& folder, Use use) {
    KeptListings& k = kept();
    std::lock_guard<std::mutex> hold(k.lock);
    if (!k.keep) {
        FolderListing fresh;
        if (!readFolder(folder, fresh)) return false;
        use(static_cast<const FolderListing&>(fresh));
        return true;
    }
    std::pair<uint64_t, uint64_t> key;
    if (!folderKey(folder, key)) return false;
    auto found = k.folders.find(key);
    if (found == k.folders.end()) {
        FolderListing listing;
        if (!readFolder(folder, listing)) return false;
        found = k.folders.emplace(key, std::move(listing)).first;
    }
    use(static_cast<const FolderListing&>(found->second));
    return true;
}

}  // namespace

std::vector<std::string> folderEntriesIgnoringCase(const std::string& folder, std::string_view leaf) {
    std::vector<std::string> names;
    withListing(folder, [&](const FolderListing& listing) {
        auto same = listing.byLowerName.find(FolderListing::lower(leaf));
        if (same == listing.byLowerName.end()) return;
        for (size_t k : same->second) names.push_back(listing.entries[k].name);
    });
    std::sort(names.begin(), names.end());
    return names;
}

void keepFolderListings() {
    KeptListings& k = kept();
    std::lock_guard<std::mutex> hold(k.lock);
    k.folders.clear();
    k.keep = true;
}

void stopKeepingFolderListings() {
    KeptListings& k = kept();
    std::lock_guard<std::mutex> hold(k.lock);
    k.folders.clear();
    k.keep = false;
}

void noteCreatedFile(const std::string& path) {
    KeptListings& k = kept();
    std::lock_guard<std::mutex> hold(k.lock);
    if (!k.keep || k.folders.empty()) return;
    const size_t cut = path.rfind('/');
    std::pair<uint64_t, uint64_t> key;
    if (!folderKey(cut == std::string::npos ? std::string() : path.substr(0, cut + 1), key)) return;
    auto found = k.folders.find(key);
    if (found != k.folders.end())
        found->second.add(path.substr(cut == std::string::npos ? 0 : cut + 1), FolderListing::Kind::file);
}

std::int64_t folderListingCount() { return kept().reads.load(); }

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
        struct stat st;
        if (staging::regularFileStatus(mapped, st)) result.emplace_back(written);
        return result;
    }
    std::string folder = cut == std::string::npos ? std::string() : mapped.substr(0, cut + 1);
    // As the shell's "*": a hidden name is matched only by a pattern that begins with "." itself.
    const bool hiddenToo = leaf.front() == '.';
    std::vector<std::string> names;
    withListing(folder, [&](const FolderListing& listing) {
        for (const FolderListing::Entry& entry : listing.entries) {
            if (entry.kind == FolderListing::Kind::folder) continue;
            if (!hiddenToo && !entry.name.empty() && entry.name[0] == '.') continue;
            if (wildcardMatch(leaf, entry.name)) names.push_back(entry.name);
        }
    });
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

}  // namespace gm::platform
