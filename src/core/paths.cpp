#include "core/paths.h"

#include <algorithm>

#include "core/text.h"

namespace gm::core {

namespace {

constexpr auto npos = std::string_view::npos;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The pieces of a path that every routine here starts from: the text without trailing blanks,
// the 0-based index of its last '.' and of its last separator (npos when absent).
struct PathMarks {
    std::string_view text;
    std::size_t dot;
    std::size_t sep;
};

PathMarks marks(std::string_view path) {
    std::string_view p = withoutTrailingBlanks(path);
    return {p, p.rfind('.'), p.find_last_of("/\\")};
}

// True when the '.' at `dot` starts an extension: it exists and lies after the last separator.
bool hasExtension(const PathMarks& m) { return m.dot != npos && (m.sep == npos || m.dot > m.sep); }

std::string result(std::string_view text) { return std::string(withoutTrailingBlanks(text)); }

}  // namespace

std::string FILEEXT(std::string_view path) { return LOWERCASE(FILEEXTKC(path)); }

std::string FILEEXTKC(std::string_view path) {
    PathMarks m = marks(path);
    return hasExtension(m) ? result(m.text.substr(m.dot)) : std::string();
}

std::string FILENAME(std::string_view path) {
    PathMarks m = marks(path);
    std::size_t begin = (m.sep == npos) ? 0 : m.sep + 1;
    // A point that is the name's first character (".asc") does not start an extension, except
    // for a name without folder, which is then blank.
    std::size_t end = m.text.size();
    if (m.dot != npos && m.dot >= begin) {
        if (m.dot > begin)
            end = m.dot;
        else if (m.sep == npos)
            end = 0;
    }
    return end > begin ? result(m.text.substr(begin, end - begin)) : std::string();
}

std::string FILENAMEEXT(std::string_view path) {
    PathMarks m = marks(path);
    return result(m.sep == npos ? m.text : m.text.substr(m.sep + 1));
}

std::string FILENAMEPATH(std::string_view path) {
    PathMarks m = marks(path);
    return result(hasExtension(m) && m.dot > 0 ? m.text.substr(0, m.dot) : m.text);
}

std::string FILEFOLDERPATH(std::string_view path) {
    PathMarks m = marks(path);
    return m.sep == npos ? std::string() : std::string(m.text.substr(0, m.sep + 1));
}

std::string FILENAMENO_(std::string_view path) {
    std::string name = FILENAME(path);
    std::size_t u = name.rfind('_');
    if (u == npos) return name;
    return result(std::string_view(name).substr(0, u));
}

std::string FILENAMEPATHNO_(std::string_view path) {
    std::string base = FILENAMEPATH(path);
    std::size_t u = base.rfind('_');
    std::size_t t = base.find_last_of("/\\");
    if (u != npos && u > 0 && (t == npos || u > t)) return result(std::string_view(base).substr(0, u));
    return base;
}

std::string FILE___EXT(std::string_view path) {
    std::string name = FILENAME(path);
    std::size_t u = name.rfind('_');
    return u == npos ? std::string() : LOWERCASE(std::string_view(name).substr(u));
}

std::string CLEANPATH(std::string& path) {
    path = TRIMF(path);
    std::string out = path;
    // Reduce the later of the first "\\" and the first "//" while it does not start the path.
    for (;;) {
        std::size_t a = out.find("\\\\");
        std::size_t b = out.find("//");
        std::size_t k = (a == npos) ? b : (b == npos ? a : std::max(a, b));
        if (k == npos || k == 0) break;
        out.erase(k + 1, 1);
    }
    return out;
}

namespace {

// Removes the parent steps "\..\" together with the folder before each. A step is kept when
// nothing can be removed before it: at the start of the path, after an empty folder, after a
// drive ("C:"), or after a current-folder or parent step ("." or "..").
void resolveParentSteps(std::string& p) {
    std::size_t k = p.find("\\..\\");
    while (k != npos && k >= 1) {
        std::size_t start = 0;
        for (;;) {
            std::size_t prev = p.find_last_of("/\\", k - 1);
            start = (prev == npos) ? 0 : prev + 1;
            std::string_view folder = std::string_view(p).substr(start, k - start);
            bool keep = folder.empty() || folder == "." || folder == ".." || folder.back() == ':';
            if (!keep) break;
            k = p.find("\\..\\", k + 1);
            if (k == npos) return;
        }
        p.erase(start, k + 4 - start);
        k = p.find("\\..\\");
    }
}

}  // namespace

std::string REMOVEDOTDOT(std::string_view path) {
    std::string p = TRIMF(path);
    // Doubled backslashes, except a leading pair (network path).
    for (std::size_t k = p.find("\\\\"); k != npos && k >= 2; k = p.find("\\\\")) p.erase(k + 1, 1);
    // Current-folder steps first, so that "a\.\..\b" and ".\..\b" resolve soundly.
    for (std::size_t k = p.find("\\.\\"); k != npos; k = p.find("\\.\\", k)) p.erase(k + 1, 2);
    resolveParentSteps(p);
    return p;
}

std::string ADDFOLDER(std::string_view folder, std::string_view file) {
    std::string name = TRIMF(file);
    std::string dir = TRIMF(folder);
    std::string joined;
    if (name.empty()) {
        joined = dir.empty() ? std::string(".") : dir;
    } else if (dir.empty()) {
        joined = name;
    } else if (name.find(':') != npos || name.find("\\\\") != npos || name.front() == '/') {
        joined = name;  // a drive, network or absolute path stands alone
    } else {
        joined = dir;
        if (!isSeparator(joined.back())) joined.push_back('\\');
        joined += name;
    }
    return REMOVEDOTDOT(joined);
}

int DRIVEPATHTOFOLDER(std::string& path) {
    int changed = -1;
    path = TRIMF(path);
    std::size_t colon = path.find(':');
    if (colon != npos) {
        path = UPPERCASE(std::string_view(path).substr(0, colon)) + " Drive" + path.substr(colon + 1);
        changed = 0;
    }
    if (path.starts_with("\\\\") || path.starts_with("//")) {
        path = "URL\\" + path.substr(2);
        changed = 0;
    }
    return changed;
}

}  // namespace gm::core
