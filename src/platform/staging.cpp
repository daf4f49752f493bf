// Outputs written under a temporary name, sets of them put in place together, and the removal
// of the temporary files when a signal ends the run.
#include "platform/staging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/console.h"
#include "platform/failures.h"
#include "platform/lasting.h"
#include "platform/namelocks.h"
#include "platform/os_paths.h"
#include "platform/outputs.h"
#include "platform/polling.h"
#include "platform/signals.h"

namespace gm::platform {

namespace {

// New names tried beside an output when the one chosen is taken.
constexpr int kNameTries = 100;

struct StagedOutput {
    std::string shown;      // the output's name as the program gave it
    std::string target;     // the path renamed over: the output's, or the file a link leads to
    std::string temp;       // the path written (empty until the file exists)
    int set = 0;            // the set it belongs to (0: none)
    uint64_t order = 0;     // when it was staged: a set's members are renamed in this order
    bool complete = false;  // closed cleanly, waiting for the rest of its set
};

// An earlier file under a name the set no longer has, taken away when the set is put in place.
struct TakenAway {
    std::string target;  // the path removed (a link itself, never the file it leads to)
    std::string shown;   // as the program gave it
};

struct SetState {
    std::string what;  // the set as messages name it: grid "res"
    std::vector<TakenAway> takenAway;
    bool sealed = false;  // takes no more members
    bool failed = false;  // a member failed: nothing of the set takes its name
    bool warned = false;  // its WARNING on members written in place was given
};

// The members of a set that are written in place (their folder takes no new file), followed
// until the set is sealed and every one of them is closed cleanly, and the lock of the set until
// then: on its first member written in place, taken before that member was emptied.
struct InPlaceSet {
    std::vector<std::string> names;  // as the program gave them, in the order opened
    std::vector<std::string> open;   // keys of those not closed cleanly yet
    bool sealed = false;
    std::unique_ptr<FileLock> lock;
};

struct StagingState {
    std::unordered_map<std::string, StagedOutput> outputs;  // by full path
    std::map<int, SetState> sets;       // sets taking members or with members not yet in place
    std::map<int, InPlaceSet> inPlace;  // by set
    std::vector<int> joining;           // sets taking members, the innermost last
    int lastSet = 0;
    uint64_t counter = 0;
    uint64_t staged = 0;
    // A signal came before a commit: nothing more is put in place, and the thread that took the
    // signal removes the temporary files once the caller gives the lock back.
    std::atomic<bool> heldForSignal{false};
    // The run has begun its own end (endRunOnItsOwn): a signal that comes now ends nothing.
    std::atomic<bool> endingOnItsOwn{false};
};

// Never destroyed: files still open when the process ends are closed after the other statics,
// and a signal may come while the process ends. Made without memory of its own: the fatal exit
// may first ask for it after memory has run out.
StagingState& state() {
    static Lasting<StagingState> s;
    return *s;
}

// Held while the outputs change (the files created, renamed or removed with them), so that the
// clean-up after a signal finds them whole. Only the thread of the run changes them; it reads
// them without the lock. Never held while waiting for anything outside the process (the name
// locks of a commit are taken before it), so a signal is never held up by another run.
std::mutex& stagingLock() {
    static Lasting<std::mutex> m;
    return *m;
}

// The staging lock held, the signals held back first where the run ends in a handler (so that
// the handler never finds the outputs half-changed, nor this lock taken by the thread it runs on).
struct StagingHold {
    SignalsHeldBack signals;
    std::lock_guard<std::mutex> lock{stagingLock()};
};

staging::CommitHook& commitHook() {
    static Lasting<staging::CommitHook> hook;
    return *hook;
}

FileFailureHandler& fileFailureHandler() {
    static FileFailureHandler handler = nullptr;
    return handler;
}

// The link and rename calls of a commit, through the test seam.
bool commitCall(staging::CommitCall call, const std::string& from, const std::string& to) {
    if (const staging::CommitHook& hook = commitHook()) {
        if (const int err = hook(call, from, to)) {
            errno = err;
            return false;
        }
    }
    return (call == staging::CommitCall::Link ? ::link(from.c_str(), to.c_str())
                                              : ::rename(from.c_str(), to.c_str())) == 0;
}

bool linkFile(const std::string& from, const std::string& to) {
    return commitCall(staging::CommitCall::Link, from, to);
}

bool renameFile(const std::string& from, const std::string& to) {
    return commitCall(staging::CommitCall::Rename, from, to);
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

std::string folderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// Room for a number of up to 20 digits.
constexpr size_t kNumberRoom = 20;

// Gives a hidden name made by besideName a new number, in place: the name's storage was made
// with room for it, so that this allocates nothing (it runs between the renames of a commit).
void renumber(std::string& name, size_t stem) {
    char digits[kNumberRoom];
    const auto made = std::to_chars(digits, digits + sizeof digits, ++state().counter);
    name.resize(stem);
    name.append(digits, size_t(made.ptr - digits));
}

// A new hidden name beside target: ".<name><mark><process id>-<n>", with room to be renumbered;
// stem (if given) receives the length before the number.
std::string besideName(const std::string& target, const char* mark, size_t* stem = nullptr) {
    const size_t slash = target.rfind('/');
    const size_t from = slash == std::string::npos ? 0 : slash + 1;
    // Room for the marks within the longest name a folder takes.
    std::string name =
        target.substr(0, from) + "." + target.substr(from, 200) + mark + std::to_string(::getpid()) + "-";
    name.reserve(name.size() + kNumberRoom);
    if (stem) *stem = name.size();
    renumber(name, name.size());
    return name;
}

// Creates the temporary file of target under a new name beside it, stored in temp the moment the
// file exists (a caller's record, so that every clean-up sees the file from then on: nothing
// allocates in between). It takes the mode, owner and group of the earlier file (its status;
// null when there is none): the owner and group where the system permits (a user who may not
// give the file to the earlier owner still keeps the group, as a member of it may), then the
// mode, which changing them may have cut (set-id bits). False, with temp empty, when no such file
// could be made.
bool makeTemporary(const std::string& target, const struct stat* earlier, std::string& temp) {
    size_t stem = 0;
    std::string name = besideName(target, ".gm-tmp-", &stem);
    int fd = -1;
    for (int attempt = 0; attempt < kNameTries && fd < 0; ++attempt) {
        fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
        if (fd < 0) renumber(name, stem);
    }
    if (fd < 0) return false;
    temp.swap(name);
    bool ok = true;
    if (earlier) {
        if (::fchown(fd, earlier->st_uid, earlier->st_gid) != 0 &&
            ::fchown(fd, static_cast<uid_t>(-1), earlier->st_gid) != 0) {
            // Not permitted (or not kept by the file system): the file is the run's own.
        }
        ok = ::fchmod(fd, earlier->st_mode & 07777) == 0 || errno == EPERM;
    }
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        temp.clear();
    }
    return ok;
}

// The set taking members, when the member about to be written in place is the first of it so
// written (its lock is taken first); 0 when no set takes members, or its first was met already.
int setToLockInPlace() {
    const StagingState& st = state();
    if (st.joining.empty()) return 0;
    auto it = st.sets.find(st.joining.back());
    return it == st.sets.end() || it->second.warned ? 0 : it->first;
}

// Follows a member of the set taking members that is written in place, with the set's lock when it
// is the first (taken on it); the set's WARNING then (empty: none to print), which says where no
// lock could be had for it.
std::string followInPlace(const std::string& mapped, const std::string& key,
                          std::unique_ptr<FileLock>& lock) {
    StagingState& st = state();
    if (st.joining.empty()) return {};
    const int id = st.joining.back();
    InPlaceSet& group = st.inPlace[id];
    if (std::find(group.names.begin(), group.names.end(), mapped) == group.names.end())
        group.names.push_back(mapped);
    if (std::find(group.open.begin(), group.open.end(), key) == group.open.end()) group.open.push_back(key);
    auto it = st.sets.find(id);
    if (it == st.sets.end() || it->second.warned) return {};
    std::string warning = "\nWARNING - The folder \"" + folderOf(mapped) + "\" takes no new file: the " +
                          it->second.what +
                          " is written over its earlier files in place, so a failure while writing it leaves "
                          "them incomplete";
    if (lock && !lock->unavailable().empty())
        warning += ", and, as \"" + mapped + "\" " + lock->unavailable() +
                   ", a run of gridmorph writing it at this moment could mix its files with these";
    warning += ".";
    it->second.warned = true;
    group.lock = std::move(lock);
    return warning;
}

// Forgets the members written in place of a set that is sealed and whose members are all closed
// cleanly.
void forgetInPlaceIfDone(std::map<int, InPlaceSet>::iterator it) {
    if (it->second.sealed && it->second.open.empty()) state().inPlace.erase(it);
}

// A member written in place was closed, cleanly (ok) or not; false when key is none.
bool closeInPlace(const std::string& key, bool ok) {
    auto& groups = state().inPlace;
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        auto& open = it->second.open;
        auto at = std::find(open.begin(), open.end(), key);
        if (at == open.end()) continue;
        if (ok) {
            open.erase(at);
            forgetInPlaceIfDone(it);
        }
        return true;
    }
    return false;
}

void unlinkTemporary(const StagedOutput& s) {
    if (!s.temp.empty()) ::unlink(s.temp.c_str());
}

void removeOne(const std::string& key) {
    if (StagedOutput* s = find(key)) {
        unlinkTemporary(*s);
        state().outputs.erase(key);
    }
}

// Whether a signal ends the run: then no output is put in place (callers hold the staging lock).
bool holdForSignal() {
    if (!signalArrived()) return false;
    state().heldForSignal = true;
    return true;
}

// Given back the locks, a caller whose commit a signal held waits for the end of the process.
void endIfHeldForSignal() {
    if (state().heldForSignal) awaitEndBySignal();
}

bool commitOne(const std::string& key, int& err) {
    StagedOutput* s = find(key);
    if (!s) return true;
    if (holdForSignal()) return true;
    const bool ok = renameFile(s->temp, s->target);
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
        unlinkTemporary(entry.second);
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

// The set as messages name it (grid "res"); empty when there is no such set.
std::string setWhat(int id) {
    const auto& sets = state().sets;
    auto it = sets.find(id);
    return it == sets.end() ? std::string() : it->second.what;
}

// The message of a set that could not be put in place, why.
std::string notPutInPlace(const std::string& what, const std::string& why) {
    return "Could not put " + what + " in place (" + why + ").";
}

// The names a set is renamed over, when the call under way puts it in place: the set sealed (or
// being sealed: sealing), not failed, and every member complete but the one closing now (its key;
// empty: none). Empty when the call puts nothing in place.
std::vector<NameToLock> commitNames(int id, bool sealing, const std::string& closing) {
    const StagingState& st = state();
    auto it = st.sets.find(id);
    if (it == st.sets.end() || it->second.failed || !(sealing || it->second.sealed)) return {};
    std::vector<NameToLock> names;
    for (const auto& [key, s] : st.outputs) {
        if (s.set != id) continue;
        if (!s.complete && key != closing) return {};
        names.push_back({s.target, s.shown});
    }
    for (const TakenAway& gone : it->second.takenAway) names.push_back({gone.target, gone.shown});
    return names;
}

// One step of putting a set in place: a member renamed over its name, or an earlier file taken
// away.
struct Step {
    StagedOutput* output;  // the member (null: an earlier file taken away)
    TakenAway* gone;       // the earlier file taken away (null: a member)
    bool replaces;         // a file stands under its name
    std::string backup;    // the earlier file's second name until the set is in place, made in full
                           // before the first rename (empty: none needed)
    size_t stem = 0;       // the length of backup before its number
    bool kept = false;     // the earlier file is under backup
    bool aside = false;    // it was renamed there (its own name is free)

    const std::string& target() const { return output ? output->target : gone->target; }
};

// Renames the earlier file of a step aside, over an empty file made under its backup name first,
// so that no other file is renamed over. A name that is taken already (left by a run that was
// killed, or by a process of the same id elsewhere) is tried again under a new number. Allocates
// nothing. False, with err, when it could not be done.
bool moveAside(Step& step, int& err) {
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const int fd = ::open(step.backup.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                renumber(step.backup, step.stem);
                continue;
            }
            err = errno;
            return false;
        }
        ::close(fd);
        if (!renameFile(step.target(), step.backup)) {
            err = errno;
            ::unlink(step.backup.c_str());
            return false;
        }
        step.kept = step.aside = true;
        return true;
    }
    err = EEXIST;
    return false;
}

// Keeps the earlier file of a step under a second name until the set is in place: a second link
// where the file system makes one (a taken name tried again as in moveAside), else the file itself
// renamed aside. Allocates nothing. False, with err, when neither could be done.
bool keepEarlier(Step& step, int& err) {
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        if (linkFile(step.target(), step.backup)) {
            step.kept = true;
            return true;
        }
        if (errno != EEXIST) break;
        renumber(step.backup, step.stem);
    }
    return moveAside(step, err);
}

// Renames a step's earlier file back under its name. Where that fails, the file stays under its
// second name: it is never removed.
void putBack(Step& step) {
    renameFile(step.backup, step.target());
    step.kept = false;
}

// How a commit failed: the system's reason, the name of the step that failed (taken from the
// set's record) and whether that step took an earlier file away.
struct CommitFailure {
    int err = 0;
    std::string name;
    bool takingAway = false;
};

// Puts every member of a set in place, and takes its earlier files that it no longer has away
// (the commit in outputs.h): new names first, then the files taken away, then the names replaced.
// Every name and record it needs is made before the first rename, so that memory running out
// cannot stop it half-way. When a step fails, the files renamed so far go back (or go, when they
// are new) and the rest is removed: the names hold the earlier set whole. False, with failure.
bool commitSet(int id, CommitFailure& failure) {
    if (holdForSignal()) return true;
    StagingState& st = state();
    std::vector<Step> steps;
    for (auto& [key, s] : st.outputs)
        if (s.set == id) steps.push_back({&s, nullptr, exists(s.target), {}});
    if (auto it = st.sets.find(id); it != st.sets.end())
        for (TakenAway& gone : it->second.takenAway)
            if (exists(gone.target)) steps.push_back({nullptr, &gone, true, {}});
    const auto rank = [](const Step& step) { return !step.replaces ? 0 : step.output ? 2 : 1; };
    std::sort(steps.begin(), steps.end(), [&](const Step& a, const Step& b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        return a.output ? a.output->order < b.output->order : a.gone < b.gone;  // the order given
    });
    // The last rename replaces its file at once: nothing has to come back after it. A file taken
    // away is always kept aside until the end.
    for (size_t k = 0; k < steps.size(); ++k)
        if (steps[k].replaces && (k + 1 < steps.size() || !steps[k].output))
            steps[k].backup = besideName(steps[k].target(), ".gm-old-", &steps[k].stem);
    size_t done = 0;
    for (; done < steps.size(); ++done) {
        Step& step = steps[done];
        if (!step.output) {
            if (!moveAside(step, failure.err)) break;
            continue;
        }
        if (!step.backup.empty() && !keepEarlier(step, failure.err)) break;
        if (!renameFile(step.output->temp, step.output->target)) {
            failure.err = errno;
            if (step.aside) putBack(step);
            break;
        }
    }
    const bool ok = done == steps.size();
    if (!ok) {
        Step& failed = steps[done];
        failure.takingAway = !failed.output;
        failure.name.swap(failed.output ? failed.output->shown : failed.gone->shown);
        for (size_t k = done; k-- > 0;) {
            Step& step = steps[k];
            if (!step.replaces) {
                ::unlink(step.output->target.c_str());
            } else if (step.kept) {
                putBack(step);
            }
        }
        for (size_t k = done; k < steps.size(); ++k)
            if (steps[k].output) ::unlink(steps[k].output->temp.c_str());
    }
    for (const Step& step : steps)
        if (step.kept) ::unlink(step.backup.c_str());
    std::erase_if(st.outputs, [&](const auto& entry) { return entry.second.set == id; });
    st.sets.erase(id);
    return ok;
}

// Puts the set in place when it takes no more members and every member is complete.
bool commitIfWhole(int id, CommitFailure& failure) {
    StagingState& st = state();
    auto it = st.sets.find(id);
    if (it == st.sets.end() || !it->second.sealed) return true;
    if (std::any_of(st.outputs.begin(), st.outputs.end(),
                    [&](const auto& entry) { return entry.second.set == id && !entry.second.complete; }))
        return true;
    return commitSet(id, failure);
}

// The message of a commit that failed.
std::string failureMessage(const CommitFailure& failure) {
    return (failure.takingAway ? "Could not remove file \"" : "Could not write out and close file \"") +
           failure.name + "\" (" + std::strerror(failure.err) + ").";
}

// Follows the member mapped (its key; target: the file renamed over, which its name leads to) of
// the set taking members, written in place. Its set's first member written so is locked first
// (waited for without the staging lock, so that a signal ends the run meanwhile, and without
// emptying anything; the run ends when the wait limit passes), and a signal that has come by
// then leaves it as it is.
void writeInPlace(const std::string& mapped, const std::string& key, const std::string& target) {
    std::unique_ptr<FileLock> lock;
    if (const int set = setToLockInPlace()) {
        const std::string what = setWhat(set);
        lock = std::make_unique<FileLock>(target, mapped, what);
        if (!lock->failure().empty()) reportFileFailure(notPutInPlace(what, lock->failure()));
    }
    std::string warning;
    bool ending = false;
    {
        const StagingHold hold;
        ending = lock && holdForSignal();
        if (!ending) warning = followInPlace(mapped, key, lock);
    }
    if (ending) {
        lock.reset();
        endIfHeldForSignal();
    }
    // On a line of its own, after the line open now (the open of this very file).
    if (!warning.empty()) console().lineAfterOpenLine(warning);
}

}  // namespace

void setFileFailureHandler(FileFailureHandler handler) { fileFailureHandler() = handler; }

void reportFileFailure(std::string_view message) {
    const std::string text = std::string(message) + staging::inPlaceNote();
    if (FileFailureHandler handler = fileFailureHandler()) handler(text);
    throw FileFailure(text);
}

namespace staging {

std::string diskPath(const std::string& mapped) {
    if (state().outputs.empty() || mapped.empty()) return mapped;
    return diskPathOf(fullPath(mapped), mapped);
}

std::string diskPathOf(const std::string& key, const std::string& mapped) {
    const StagedOutput* s = key.empty() ? nullptr : find(key);
    return s && !s->temp.empty() ? s->temp : mapped;
}

bool regularFileStatus(const std::string& mapped, struct stat& st) {
    return ::stat(diskPath(mapped).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isStaged(const std::string& key) { return find(key) != nullptr; }

bool isWrittenInPlace(const std::string& key) {
    for (const auto& [id, group] : state().inPlace)
        if (std::find(group.open.begin(), group.open.end(), key) != group.open.end()) return true;
    return false;
}

bool follow(const std::string& mapped, bool mayStage, std::string& key, int& err) {
    std::error_code error;
    key = fullPath(mapped, error);
    if (key.empty()) {
        err = error ? error.value() : ENOENT;
        return false;
    }
    if (mayStage) stage(mapped, key);
    if (!isStaged(key) && !isWrittenInPlace(key)) key.clear();
    return true;
}

void stage(const std::string& mapped, const std::string& key) {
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
    {
        const StagingHold hold;
        StagingState& s = state();
        // The record is made before its file, and takes the file's name the moment the file
        // exists; without a file it goes again (also when memory runs out meanwhile).
        const int set = s.joining.empty() ? 0 : s.joining.back();
        StagedOutput& record =
            s.outputs.emplace(key, StagedOutput{mapped, target, {}, set, 0, false}).first->second;
        bool made = false;
        try {
            made = makeTemporary(target, existed ? &st : nullptr, record.temp);
        } catch (...) {
            s.outputs.erase(key);  // it allocates only before the file is made
            throw;
        }
        if (made) {
            record.order = ++s.staged;
            return;
        }
        s.outputs.erase(key);
    }
    // Its folder takes no new file: it is written in place.
    if (existed) writeInPlace(mapped, key, target);
}

namespace {

bool finishHeld(const std::string& key, bool ok, CommitFailure& failure) {
    StagedOutput* s = find(key);
    if (!s) {
        closeInPlace(key, ok);
        return true;
    }
    const int set = s->set;
    if (!ok) {
        if (set != 0) {
            failSet(set);
        } else {
            removeOne(key);
        }
        return true;
    }
    if (set == 0) return commitOne(key, failure.err);
    auto it = state().sets.find(set);
    if (it == state().sets.end() || it->second.failed) {
        removeOne(key);
        return true;
    }
    s->complete = true;
    return commitIfWhole(set, failure);
}

}  // namespace

bool finish(const std::string& key, bool ok, std::string& why, bool& whole) {
    bool done = true;
    CommitFailure failure;
    whole = false;
    {
        // A set that this call puts in place has its names locked first, before the staging lock.
        const StagedOutput* closing = find(key);
        const int set = ok && closing ? closing->set : 0;
        const std::string what = set != 0 ? setWhat(set) : std::string();
        const NameLocks locks(set != 0 ? commitNames(set, false, key) : std::vector<NameToLock>{}, what);
        const StagingHold hold;
        if (!locks.failure().empty()) {
            // Nothing of the set takes its name.
            if (const StagedOutput* s = find(key)) failSet(s->set);
            why = notPutInPlace(what, locks.failure());
            whole = true;
            return false;
        }
        done = finishHeld(key, ok, failure);
    }
    endIfHeldForSignal();
    if (!done) {
        // A member's failure is named with the member that closed; an earlier file that could
        // not be taken away, by its own name.
        whole = failure.takingAway;
        why = whole ? failureMessage(failure) : std::strerror(failure.err);
    }
    return done;
}

std::string inPlaceNote() {
    std::string names;
    for (const auto& [id, group] : state().inPlace)
        for (const std::string& name : group.names) names += (names.empty() ? "\"" : ", \"") + name + "\"";
    if (names.empty()) return {};
    return " The files written in place are now incomplete: " + names + ".";
}

void setCommitHook(CommitHook hook) {
    const StagingHold hold;
    commitHook() = std::move(hook);
}

bool removeAllAndStop() {
    // Never given back: the outputs stay as they are until the process has ended.
    stagingLock().lock();
    if (state().endingOnItsOwn) {
        // The run's own end came first: it goes on with its status, and needs the lock.
        stagingLock().unlock();
        return false;
    }
    for (const auto& [key, s] : state().outputs) unlinkTemporary(s);
    // The lock files this run holds go too (their locks go with the process).
    namelocks::removeHeldLockFiles();
    return true;
}

bool removeAllInHandler() {
    if (state().endingOnItsOwn) return false;
    // The run's thread holds the signals back while it holds this lock, so it is free here unless
    // another thread holds it for a moment; the wait is bounded all the same, and the files are
    // removed in any case.
    pollEveryMillisecond(1000, [] { return stagingLock().try_lock(); });
    for (const auto& [key, s] : state().outputs) unlinkTemporary(s);
    namelocks::removeHeldLockFilesInHandler();
    return true;
}

}  // namespace staging

void removeOutputsOnSignals() { endRunOnSignals({&staging::removeAllAndStop, &staging::removeAllInHandler}); }

bool endRunOnItsOwn() {
    const StagingHold hold;
    if (signalArrived()) return false;
    state().endingOnItsOwn = true;
    return true;
}

StagedFile stageOutput(std::string_view name) {
    StagedFile file;
    const std::string mapped = osPath(name);
    file.path = mapped;
    if (mapped.empty()) return file;
    int err = 0;
    if (!staging::follow(mapped, true, file.key, err))
        reportFileFailure("Could not open file \"" + std::string(name) + "\" (" + std::strerror(err) + ").");
    file.path = staging::diskPathOf(file.key, mapped);
    return file;
}

int createStagedHeld(int (*create)(void*), void* context) {
    const StagingHold hold;
    return create(context);
}

bool commitOutput(const StagedFile& file, std::string* error) {
    if (file.key.empty()) return true;
    std::string why;
    bool whole = false;
    if (staging::finish(file.key, true, why, whole)) return true;
    if (error) *error = why;
    return false;
}

void discardOutput(const StagedFile& file) {
    if (file.key.empty()) return;
    std::string ignored;
    bool whole = false;
    staging::finish(file.key, false, ignored, whole);
}

std::string unfinishedOutput() {
    const StagingHold hold;
    const StagedOutput* first = nullptr;
    for (const auto& [key, s] : state().outputs)
        if (!first || s.order < first->order) first = &s;
    return first ? first->shown : std::string();
}

void discardStagedOutputs() {
    const StagingHold hold;
    StagingState& st = state();
    for (const auto& [key, s] : st.outputs) unlinkTemporary(s);
    st.outputs.clear();
    st.inPlace.clear();
    for (auto it = st.sets.begin(); it != st.sets.end();) {
        it->second.failed = true;
        it = it->second.sealed ? st.sets.erase(it) : std::next(it);
    }
}

bool removeWithOutputSet(std::string_view name, std::string& why) {
    const std::string mapped = osPath(name);
    const StagingHold hold;
    StagingState& st = state();
    if (!st.joining.empty()) {
        const int id = st.joining.back();
        const auto group = st.inPlace.find(id);
        const auto set = st.sets.find(id);
        if (set != st.sets.end() && (group == st.inPlace.end() || group->second.names.empty())) {
            std::vector<TakenAway>& gone = set->second.takenAway;
            if (std::none_of(gone.begin(), gone.end(),
                             [&](const TakenAway& t) { return t.target == mapped; }))
                gone.push_back({mapped, std::string(name)});
            return true;
        }
    }
    if (::unlink(mapped.c_str()) == 0 || errno == ENOENT) return true;
    why = std::strerror(errno);
    return false;
}

OutputSet::OutputSet(std::string_view kind, std::string_view name) {
    const StagingHold hold;
    StagingState& st = state();
    id_ = ++st.lastSet;
    SetState set;
    set.what = std::string(kind) + " \"" + std::string(name) + "\"";
    st.sets.emplace(id_, std::move(set));
    st.joining.push_back(id_);
}

OutputSet::~OutputSet() {
    if (sealed_) return;
    // Never sealed: its writer did not finish it.
    const StagingHold hold;
    std::erase(state().joining, id_);
    failSet(id_);
    state().sets.erase(id_);
    state().inPlace.erase(id_);
}

void OutputSet::seal() {
    if (sealed_) return;
    CommitFailure failure;
    std::string message;
    bool ok = true;
    {
        // A set put in place now has its names locked first, before the staging lock; both are
        // given back before a failure is reported (its end of the run may wait for Enter). Until
        // the staging lock is held, a failure (memory that runs out) leaves the set to the
        // destructor.
        const std::string what = setWhat(id_);
        const NameLocks locks(commitNames(id_, true, {}), what);
        const StagingHold hold;
        sealed_ = true;
        StagingState& st = state();
        std::erase(st.joining, id_);
        if (auto group = st.inPlace.find(id_); group != st.inPlace.end()) {
            group->second.sealed = true;
            forgetInPlaceIfDone(group);
        }
        auto it = st.sets.find(id_);
        if (it == st.sets.end()) return;
        it->second.sealed = true;
        if (it->second.failed) {
            failSet(id_);
            return;
        }
        if (!locks.failure().empty()) {
            // Nothing of the set takes its name.
            failSet(id_);
            message = notPutInPlace(what, locks.failure());
            ok = false;
        } else {
            ok = commitIfWhole(id_, failure);
            if (!ok) message = failureMessage(failure);
        }
    }
    endIfHeldForSignal();
    if (!ok) reportFileFailure(message);
}

}  // namespace gm::platform
