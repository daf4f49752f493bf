// Helpers shared by the test programs: scratch folders, whole-file I/O and running the
// real gridmorph binary with standard input closed and a time limit.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace gmtest {

// Whether the tests and the program are built with AddressSanitizer, which does not start under
// an address-space limit (its shadow memory is reserved up front).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// A fresh folder under the system temporary folder, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // Full path of a name inside the folder.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);

// The names of a folder's entries, hidden ones included, sorted.
std::vector<std::string> folderNames(const TempDir& dir);
// Every file of a folder, hidden ones included, with its bytes.
std::map<std::string, std::string> folderSnapshot(const TempDir& dir);
// Every file under a folder and its subfolders, hidden ones included, with its bytes, by its path
// relative to the folder.
std::map<std::string, std::string> filesUnder(const std::filesystem::path& folder);
// The names of every file under a folder and its subfolders, relative to the folder.
std::set<std::string> fileNamesUnder(const std::filesystem::path& folder);
// Every file under a folder and its subfolders whose name (relative to the folder) is not among
// `known`, with its bytes: what a run added, the files it found read no further.
std::map<std::string, std::string> filesUnderExcept(const std::filesystem::path& folder,
                                                    const std::set<std::string>& known);

struct RunResult {
    int status = -1;  // exit status; -1 when killed or not started
    int signal = 0;   // the signal that ended the program (a crash), 0 when none
    bool timedOut = false;
    std::string out;  // standard output and standard error, interleaved
};

// A process started by the test, with its standard output (and, for a program, standard error)
// read by the test as it comes. Its standard input is /dev/null, or a pipe whose write end the
// test holds until closeInput() or the end, writing on it only what it gives to writeInput(). The
// waits return
// false, instead of failing, when the process ended first or their time ran out; the process is
// killed when the object goes while it still runs.
class ChildProcess {
public:
    // Forks; in the child, after the redirections, runs inChild, which must not return (it execs
    // or ends the process); in the parent, once forked, runs inParent with the child's id.
    ChildProcess(const std::function<void()>& inChild, bool heldInput, bool withErrors,
                 const std::function<void(int pid)>& inParent = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int pid() const { return pid_; }
    // The output read so far.
    const std::string& output() const { return out_; }
    // Until the output holds text.
    bool waitForOutput(const std::string& text, double timeoutSeconds = 60.0);
    // Until the process sleeps in a read of its standard input (it waits for a line).
    bool waitUntilReadingInput(double timeoutSeconds = 60.0);
    // Writes text on the held standard input (as it comes from a pipe: the rest follows later).
    void writeInput(const std::string& text);
    // Closes the held write end of standard input: the process reads the end of its input.
    void closeInput();
    // Waits for the end and the rest of the output; a process still running after timeoutSeconds
    // is killed (timedOut). The held input is closed after the end.
    RunResult finish(double timeoutSeconds = 60.0);

private:
    void collect();  // reads what output there is and notes the end of the process
    int pid_ = -1;
    int outFd_ = -1;
    int inFd_ = -1;
    bool ended_ = false;
    bool outputEnded_ = false;
    int waitStatus_ = 0;
    std::string out_;
};

// How a program is run beyond runProgram's defaults.
struct RunOptions {
    double timeoutSeconds = 20.0;
    // Bytes: every file the program writes fails past this size, as on a full disk (the
    // file-size limit RLIMIT_FSIZE, as `ulimit -f` sets it). Negative: no limit.
    long long fileSizeLimit = -1;
    // Signals the program starts with ignored (as under nohup, or started with "&" from a
    // script); every other signal that ends a process starts with its default action.
    std::vector<int> ignoredSignals;
    // The program leads a process group of its own (pid == group id), so that a signal can be
    // sent to it and every process it starts, as a terminal sends Ctrl-C.
    bool ownProcessGroup = false;
    // Called in the test once the program has started, with its process id (to signal it);
    // the program's output is collected after it returns.
    std::function<void(int pid)> whileRunning;
    // Standard input an open pipe on which nothing is ever written (its write end held until
    // the program has ended, or closeInput) instead of /dev/null; an address-space limit
    // (RLIMIT_AS, bytes; 0 for none).
    bool silentPipeInput = false;
    unsigned long long addressSpaceLimit = 0;
    // Standard output and error on this descriptor of the test's (a pipe that nobody reads, a
    // terminal) instead of the pipe the test reads: the output is then not collected. -1: none.
    int consoleFd = -1;
    // Standard error on this descriptor of the test's instead (a log of its own): what is
    // collected, or goes to consoleFd, is then standard output alone. -1: none.
    int errorFd = -1;
    // Run as another user (needs root): user id, group id and supplementary groups. uid < 0: as
    // the test runs.
    int uid = -1;
    int gid = -1;
    std::vector<unsigned> groups;
    // Entries "NAME=value" added to the program's environment (LD_PRELOAD of a test library), each
    // in the place of an entry of the same name.
    std::vector<std::string> environment;
    // Standard descriptors the program starts without (closed before it starts, as ">&-" does);
    // its output is then not collected.
    std::vector<int> closedDescriptors;
    // The limit on the processes and threads of the program's user (RLIMIT_NPROC, as `ulimit -u`
    // sets it); negative: none.
    long long processLimit = -1;
    // The program runs on the first this many processors the test may run on (its affinity mask,
    // as `taskset` sets it); 0: on all of them.
    int processors = 0;
};

// A user id no other process on the machine has, for a run under a limit on its user's processes:
// the limit counts every process of the user, so two tests (or two suites) sharing one id would
// stop each other's runs. Taken from this test process's own id, unique while it lives.
int userOfItsOwn();

// Runs a program (no shell) in a working folder, standard input connected to /dev/null,
// killed after the time limit.
RunResult runProgram(const std::string& exe, const std::vector<std::string>& args, const std::string& workdir,
                     double timeoutSeconds = 20.0);

RunResult runProgram(const std::string& exe, const std::vector<std::string>& args, const std::string& workdir,
                     const RunOptions& options);

// Starts a program as runProgram does (timeoutSeconds and whileRunning aside), for a test that
// acts while it runs.
ChildProcess startProgram(const std::string& exe, const std::vector<std::string>& args,
                          const std::string& workdir, const RunOptions& options);
ChildProcess startGridmorph(const std::vector<std::string>& args, const std::string& workdir,
                            const RunOptions& options);

// Runs the built gridmorph binary.
RunResult runGridmorph(const std::vector<std::string>& args, const std::string& workdir,
                       double timeoutSeconds = 20.0);
RunResult runGridmorph(const std::vector<std::string>& args, const std::string& workdir,
                       const RunOptions& options);

// Whether a program is on the PATH (for the independent readers such as GDAL and ncdump).
bool haveTool(const std::string& name);
// The full path of a program on the PATH, or "" (runProgram needs a path).
std::string toolPath(const std::string& name);

// A python 3 that imports the given modules (e.g. "numpy, osgeo.gdal"): python3 on the PATH,
// else the system's; "" when neither does.
std::string pythonWith(const std::string& modules);

// The values of a grid (or any raster) as GDAL reads them: gdal_translate to a raw Float32 ENVI
// file in workdir, in file order (northernmost row first). Empty when gdal_translate failed.
std::vector<float> gdalFloat32Values(const std::string& input, const std::string& workdir);

// A Python interpreter that imports numpy and GDAL's osgeo module (the system one first), or ""
// when there is none.
std::string pythonWithGdal();

// Path of a fixture in tests/data.
std::string dataPath(const std::string& name);

// The environment entry "LD_PRELOAD=..." that loads library into a program. The loader splits
// LD_PRELOAD at blanks and colons: a library whose path holds one (a build in "Mes tests/") is
// named through a link in folder (the test's temporary folder), made once.
std::string preloadEntry(const std::string& library, const std::filesystem::path& folder);

// The lines of a text (each without its line break), sorted: what two logs hold, whatever order
// their lines came in.
std::vector<std::string> sortedLines(const std::string& text);

// The whole number a file holds (a count a test library wrote), or -1 when it holds none.
long long numberInFile(const std::string& path);

}  // namespace gmtest
