// Outputs written under a temporary name, sets of them put in place together, and the removal
// of the temporary files when a signal ends the run.
#include "platform/staging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/files.h"
#include "platform/os_paths.h"

namespace gm::platform {

namespace {

struct StagedOutput {
    std::string shown;      // the output's name as the program gave it
    std::string target;     // the path renamed over: the output's, or the file a link leads to
    std::string temp;       // the path written
    int set = 0;            // the set it belongs to (0: none)
    bool complete = false;  // closed cleanly, waiting for the rest of its set
};

struct SetState {
    bool sealed = false;  // takes no more members
    bool failed = false;  // a member failed: nothing of the set takes its name
};

struct StagingState {
    std::unordered_map<std::string, StagedOutput> outputs;  // by full path
    std::map<int, SetState> sets;  // sets taking members or with members not yet in place
    std::vector<int> joining;      // sets taking members, the innermost last
    int lastSet = 0;
    uint64_t counter = 0;
};

// Never destroyed: files still open when the process ends are closed after the other statics,
// and a signal may come while the process ends.
StagingState& state() {
    static StagingState* s = new StagingState;
    return *s;
}

// Held while the outputs change (the files created, renamed or removed with them), so that the
// clean-up after a signal finds them whole. Only the thread of the run changes them; it reads
// them without the lock.
std::mutex& stagingLock() {
    static std::mutex* m = new std::mutex;
    return *m;
}

StagedOutput* find(const std::string& key) {
    auto& outputs = state().outputs;
    auto it = outputs.find(key);
    return it == outputs.end() ? nullptr : &it->second;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// A new hidden name beside target: ".<name><mark><process id>-<n>".
std::string besideName(const std::string& target, const char* mark) {
    const size_t slash = target.rfind('/');
    const size_t from = slash == std::string::npos ? 0 : slash + 1;
    // Room for the marks within the longest name a folder takes.
    return target.substr(0, from) + "." + target.substr(from, 200) + mark + std::to_string(::getpid()) + "-" +
           std::to_string(++state().counter);
}

void removeOne(const std::string& key) {
    if (StagedOutput* s = find(key)) {
        ::unlink(s->temp.c_str());
        state().outputs.erase(key);
    }
}

bool commitOne(const std::string& key, int& err) {
    StagedOutput* s = find(key);
    if (!s) return true;
    const bool ok = ::rename(s->temp.c_str(), s->target.c_str()) == 0;
    if (!ok) {
        err = errno;
        ::unlink(s->temp.c_str());
    }
    state().outputs.erase(key);
    return ok;
}

// Removes the files of a set being written; a set still taking members takes no name at its end.
void failSet(int id) {
    StagingState& st = state();
    std::erase_if(st.outputs, [&](const auto& entry) {
        if (entry.second.set != id) return false;
        ::unlink(entry.second.temp.c_str());
        return true;
    });
    auto it = st.sets.find(id);
    if (it == st.sets.end()) return;
    if (it->second.sealed) {
        st.sets.erase(it);
    } else {
        it->second.failed = true;
    }
}

// Puts every member of a set in place. Names that are new go first, then those that replace a
// file, so that a folder that takes no new name fails before any earlier file is replaced; each
// replaced file keeps a second name until the last rename is done. When a rename fails, the
// files renamed so far go back (or go, when they are new) and the rest is removed: the names
// hold the earlier set whole. False, with err and the name that failed.
bool commitSet(int id, int& err, std::string* failed) {
    StagingState& st = state();
    struct Step {
        StagedOutput* output;
        bool replaces;
        std::string backup;
    };
    std::vector<Step> steps;
    for (auto& [key, s] : st.outputs)
        if (s.set == id) steps.push_back({&s, exists(s.target), {}});
    std::stable_partition(steps.begin(), steps.end(), [](const Step& s) { return !s.replaces; });
    for (size_t k = 0; k + 1 < steps.size(); ++k) {
        if (!steps[k].replaces) continue;
        const std::string backup = besideName(steps[k].output->target, ".gm-old-");
        if (::link(steps[k].output->target.c_str(), backup.c_str()) == 0) steps[k].backup = backup;
    }
    size_t done = 0;
    for (; done < steps.size(); ++done) {
        if (::rename(steps[done].output->temp.c_str(), steps[done].output->target.c_str()) != 0) {
            err = errno;
            if (failed) *failed = steps[done].output->shown;
            break;
        }
    }
    const bool ok = done == steps.size();
    if (!ok) {
        for (size_t k = 0; k < done; ++k) {
            const Step& step = steps[k];
            if (!step.replaces) {
                ::unlink(step.output->target.c_str());
            } else if (!step.backup.empty()) {
                ::rename(step.backup.c_str(), step.output->target.c_str());
            }
        }
        for (size_t k = done; k < steps.size(); ++k) ::unlink(steps[k].output->temp.c_str());
    }
    for (const Step& step : steps)
        if (!step.backup.empty()) ::unlink(step.backup.c_str());
    std::erase_if(st.outputs, [&](const auto& entry) { return entry.second.set == id; });
    st.sets.erase(id);
    return ok;
}

// Puts the set in place when it takes no more members and every member is complete.
bool commitIfWhole(int id, int& err, std::string* failed) {
    StagingState& st = state();
    auto it = st.sets.find(id);
    if (it == st.sets.end() || !it->second.sealed) return true;
    if (std::any_of(st.outputs.begin(), st.outputs.end(),
                    [&](const auto& entry) { return entry.second.set == id && !entry.second.complete; }))
        return true;
    return commitSet(id, err, failed);
}

}  // namespace

namespace staging {

std::string diskPath(const std::string& mapped) {
    if (state().outputs.empty() || mapped.empty()) return mapped;
    const StagedOutput* s = find(fullPath(mapped));
    return s ? s->temp : mapped;
}

bool isStaged(const std::string& key) { return find(key) != nullptr; }

void stage(const std::string& mapped) {
    const std::string key = fullPath(mapped);
    if (key.empty() || find(key)) return;
    std::string target = mapped;
    struct stat st;
    bool existed = ::lstat(mapped.c_str(), &st) == 0;
    if (existed && S_ISLNK(st.st_mode)) {
        std::error_code ec;
        std::filesystem::path to = std::filesystem::canonical(mapped, ec);
        if (ec) return;  // a link that leads nowhere: created through the link, as before
        target = to.string();
        existed = ::stat(target.c_str(), &st) == 0;
    }
    if (existed && (!S_ISREG(st.st_mode) || ::access(target.c_str(), W_OK) != 0)) return;
    std::lock_guard<std::mutex> hold(stagingLock());
    StagingState& s = state();
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = besideName(target, ".gm-tmp-");
        fd = ::open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return;
    }
    if (fd < 0) return;
    bool ok = true;
    if (existed) ok = ::fchmod(fd, st.st_mode & 07777) == 0 || errno == EPERM;
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        return;
    }
    const int set = s.joining.empty() ? 0 : s.joining.back();
    s.outputs.emplace(key, StagedOutput{mapped, target, temp, set, false});
}

bool finish(const std::string& key, bool ok, int& err) {
    std::lock_guard<std::mutex> hold(stagingLock());
    StagedOutput* s = find(key);
    if (!s) return true;
    const int set = s->set;
    if (!ok) {
        if (set != 0) {
            failSet(set);
        } else {
            removeOne(key);
        }
        return true;
    }
    if (set == 0) return commitOne(key, err);
    auto it = state().sets.find(set);
    if (it == state().sets.end() || it->second.failed) {
        removeOne(key);
        return true;
    }
    s->complete = true;
    return commitIfWhole(set, err, nullptr);
}

void removeAllAndStop() {
    // Never given back: the outputs stay as they are until the process has ended.
    stagingLock().lock();
    for (const auto& [key, s] : state().outputs) ::unlink(s.temp.c_str());
}

}  // namespace staging

std::string stageOutput(std::string_view name) {
    const std::string mapped = osPath(name);
    if (!mapped.empty()) staging::stage(mapped);
    return staging::diskPath(mapped);
}

bool commitOutput(std::string_view name, std::string* error) {
    const std::string mapped = osPath(name);
    if (mapped.empty() || state().outputs.empty()) return true;
    int err = 0;
    if (staging::finish(fullPath(mapped), true, err)) return true;
    if (error) *error = std::strerror(err);
    return false;
}

void discardOutput(std::string_view name) {
    const std::string mapped = osPath(name);
    if (mapped.empty() || state().outputs.empty()) return;
    int ignored = 0;
    staging::finish(fullPath(mapped), false, ignored);
}

void discardStagedOutputs() {
    std::lock_guard<std::mutex> hold(stagingLock());
    StagingState& st = state();
    for (const auto& [key, s] : st.outputs) ::unlink(s.temp.c_str());
    st.outputs.clear();
    for (auto it = st.sets.begin(); it != st.sets.end();) {
        it->second.failed = true;
        it = it->second.sealed ? st.sets.erase(it) : std::next(it);
    }
}

OutputSet::OutputSet() {
    std::lock_guard<std::mutex> hold(stagingLock());
    StagingState& st = state();
    id_ = ++st.lastSet;
    st.sets.emplace(id_, SetState{});
    st.joining.push_back(id_);
}

OutputSet::~OutputSet() {
    if (sealed_) return;
    // Never sealed: its writer did not finish it.
    std::lock_guard<std::mutex> hold(stagingLock());
    std::erase(state().joining, id_);
    failSet(id_);
    state().sets.erase(id_);
}

void OutputSet::seal() {
    if (sealed_) return;
    sealed_ = true;
    int err = 0;
    std::string failed;
    bool ok = true;
    {
        std::lock_guard<std::mutex> hold(stagingLock());
        StagingState& st = state();
        std::erase(st.joining, id_);
        auto it = st.sets.find(id_);
        if (it == st.sets.end()) return;
        it->second.sealed = true;
        if (it->second.failed) {
            failSet(id_);
            return;
        }
        ok = commitIfWhole(id_, err, &failed);
    }
    if (!ok)
        reportFileFailure("Could not write out and close file \"" + failed + "\" (" + std::strerror(err) +
                          ").");
}

}  // namespace gm::platform
