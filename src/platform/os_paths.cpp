#include "platform/os_paths.h"

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>

namespace gm::platform {

namespace {

// The text of an absolute path with its separators collapsed and its "." and ".." steps resolved,
// as std::filesystem's lexically_normal gives it (a ".." at the root stays there; a path whose
// last step is a folder, "." or ".." ends with "/"), in one pass and one allocation: every name
// of a run is looked up through it, many times for each output. Separators alone stay as they
// are, as there.
std::string normalAbsolute(std::string_view path) {
    if (path.find_first_not_of('/') == std::string_view::npos) return std::string(path);
    std::string out;
    out.reserve(path.size() + 1);
    out.push_back('/');  // ends with "/" throughout: the folder the next step is in
    bool endsInFolder = false;
    std::size_t at = 0;
    for (;;) {
        while (at < path.size() && path[at] == '/') ++at;
        if (at == path.size()) break;
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string_view step = path.substr(at, end - at);
        at = end;
        endsInFolder = at < path.size();
        if (step == "." || step == "..") {
            endsInFolder = true;
            if (step == ".." && out.size() > 1) out.resize(out.rfind('/', out.size() - 2) + 1);
            continue;
        }
        out.append(step);
        out.push_back('/');
    }
    if (out.size() > 1 && !endsInFolder) out.pop_back();
    return out;
}

}  // namespace

std::string osPath(std::string_view name) {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    std::string p(name);
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

std::string fullPath(std::string_view name, std::error_code& error) {
    error.clear();
    const std::string mapped = osPath(name);
    if (mapped.empty()) return {};
    if (mapped.front() == '/') return normalAbsolute(mapped);
    const std::unique_ptr<char, void (*)(void*)> here(::getcwd(nullptr, 0), &std::free);
    if (!here) {
        // The current folder is read into memory of the C library's: its refusal is no answer
        // about the name.
        if (errno == ENOMEM) throw std::bad_alloc();
        error.assign(errno, std::generic_category());
        return {};
    }
    return normalAbsolute(std::string(here.get()) + "/" + mapped);
}

std::string fullPath(std::string_view name) {
    std::error_code ignored;
    return fullPath(name, ignored);
}

}  // namespace gm::platform
