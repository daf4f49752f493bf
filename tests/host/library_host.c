/* A program that loads libgridmorph as any host would (dlopen), for the tests of how the
 * library lives inside it: its console, and the promises of its header. It prints lines through
 * DMESSAGE, then, by its first argument:
 *
 *   unload  LIB [OUT]  unloads the library, waits 0.3 s and prints "host alive"
 *   signal  LIB [OUT]  blocks SIGTERM, reads it from a signalfd after sending it to itself and
 *                      prints "host read SIGTERM"
 *   fork    LIB [OUT]  prints "before fork", forks a child that only calls exit(0), waits for it
 *                      and prints "after fork"
 *   geoshift LIB [OUT] calls GEO_SHIFT with both outputs null, then with one, then the other,
 *                      checks each against the call with both and prints "GEO_SHIFT skipped the
 *                      null outputs"
 *   threads LIB [OUT]  calls routines that keep no state from 4 threads at once, each call's
 *                      result compared with the one worked out before on one thread, and prints
 *                      "4 threads agreed with one"
 *   block   LIB [OUT]  lays DMESSAGES out as a language that cannot pack does (70104 bytes),
 *                      checks that the library's object holds that much, copies the whole block
 *                      out and back and prints "DMESSAGES held a copy of its natural layout"
 *   end-... LIB [OUT]  makes one of the calls that end the process (endByName below); the host
 *                      returns 10 if the call returns
 *
 * With OUT, standard output goes to that file (created or emptied) first. The count of lines
 * printed first is the environment's GM_HOST_LINES (300 when unset). Status 0 when every step
 * went as planned; 2 to 9 name the step that failed. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

typedef void (*DMessageFn)(int);
/* The exported routines the modes below call, as include/gridmorph/gridmorph.h declares them. */
typedef void (*GeoShiftFn)(const double*, const double*, int32_t, double, double, float, float*, float*);
typedef int64_t (*NumberTextFn)(double, char*, int64_t);
typedef int64_t (*PathFn)(const char*, int64_t, char*, int64_t);
typedef int64_t (*ReplaceFn)(const char*, int64_t, const char*, int64_t, const char*, int64_t, char*, int64_t);
typedef float (*ExtractRealFn)(const char*, int64_t, const char*, int64_t, const char*, int64_t, int32_t, float);
typedef int64_t (*ExtractFn)(const char*, int64_t, const char*, int64_t, const char*, int64_t, int32_t, char*,
                             int64_t);
typedef int32_t (*InsideFn)(double, double, const double*, const double*, int32_t, double, const int32_t*,
                            int32_t);
typedef int32_t (*TriangleFn)(double, double, const double*, const double*, const float*, float*);
typedef int32_t (*TriangleSingleFn)(float, float, const float*, const float*, const float*, float*);
typedef int32_t (*ReadLineFn)(int32_t, char*, int64_t);
typedef void (*DLineFn)(int32_t);
typedef void (*SubGridFn)(const float*, const float*, int32_t, float, int32_t, int32_t, int32_t*, int32_t*,
                          int32_t*, int32_t*, float*, float*, float*, float*);

static void* library;
static char* block;        /* DMESSAGES: line[0] is its 10000 bytes from offset 40 */
static DMessageFn dmessage;

static void* routine(const char* name) {
    void* address = dlsym(library, name);
    if (address == NULL) {
        fprintf(stderr, "missing export %s\n", name);
        exit(4);
    }
    return address;
}

static void say(const char* text) {
    memset(block + 40, ' ', 10000);
    memcpy(block + 40, text, strlen(text));
    dmessage(0);
}

static void sayOwn(const char* text) {
    const ssize_t written = write(1, text, strlen(text));
    (void)written;
}

static int near(float a, float b) { return a - b < 1e-4f && b - a < 1e-4f; }

/* GEO_SHIFT skips a null output and still fills the other. Status 0, or 5 and 6 for a result
 * that differs from the call with both outputs, or from the rotation worked out here. */
static int geoShift(void) {
    const GeoShiftFn shift = (GeoShiftFn)routine("GEO_SHIFT");
    const double x[2] = {10.0, 13.0}, y[2] = {20.0, 24.0};
    float bothX[2], bothY[2], onlyX[2] = {-1.0f, -1.0f}, onlyY[2] = {-1.0f, -1.0f};
    shift(x, y, 2, 10.0, 20.0, 0.5f, NULL, NULL);
    shift(x, y, 2, 10.0, 20.0, 0.5f, onlyX, NULL);
    shift(x, y, 2, 10.0, 20.0, 0.5f, NULL, onlyY);
    shift(x, y, 2, 10.0, 20.0, 0.5f, bothX, bothY);
    if (memcmp(onlyX, bothX, sizeof bothX) != 0 || memcmp(onlyY, bothY, sizeof bothY) != 0) return 5;
    /* (3, 4) from the origin in a frame turned by 0.5 rad: cos 0.5 = 0.877583, sin 0.5 = 0.479426. */
    if (!near(bothX[0], 0.0f) || !near(bothY[0], 0.0f) || !near(bothX[1], 4.550452f) || !near(bothY[1], 2.072053f))
        return 6;
    say("GEO_SHIFT skipped the null outputs");
    return 0;
}

/* What one round of calls gives for variant v (0 to 3): no padding, so rounds compare by memcmp. */
typedef struct {
    char number[32];
    int64_t numberLength;
    char replaced[64];
    int64_t replacedLength;
    char path[64];
    int64_t pathLength;
    float extracted;
    int32_t inside;
    float interpolated;
    int32_t interpolatedFound;
    float local[2];
} Round;

static struct {
    NumberTextFn areal8;
    ReplaceFn replaceAll;
    PathFn fileNamePath;
    ExtractRealFn extractReal;
    InsideFn inside;
    TriangleFn triangle;
    GeoShiftFn shift;
} calls;

static void oneRound(int v, Round* r) {
    static const char* const texts[4] = {"a-b-c", "dd-ee", "-f-", "g"};
    static const char* const paths[4] = {"C:\\data\\dem.asc", "/tmp/a.b/c", "x.y.z", "dir/.hidden"};
    static const char* const lines[4] = {"Name = 'a', Depth = 2.5", "depth=7", "x = 1, DEPTH = -3e2",
                                         "Depth = 0.125, z = 1"};
    static const char* const lowers[4] = {"name = 'a', depth = 2.5", "depth=7", "x = 1, depth = -3e2",
                                          "depth = 0.125, z = 1"};
    static const double ringX[6] = {2, 0, 2, 4, 2, 0}, ringY[6] = {2, 1, 0, 1, 2, 1};
    static const int32_t ends[1] = {5};
    static const double tx[3] = {0, 2, 1}, ty[3] = {0, 0, 2};
    static const float tz[3] = {1, 2, 3};
    const double px[1] = {5.0 + v}, py[1] = {7.0 - v};
    memset(r, 0, sizeof *r);
    r->numberLength = calls.areal8(1234.5678 * (v + 1), r->number, sizeof r->number);
    r->replacedLength = calls.replaceAll(texts[v], (int64_t)strlen(texts[v]), "-", 1, "__", 2, r->replaced,
                                         sizeof r->replaced);
    r->pathLength = calls.fileNamePath(paths[v], (int64_t)strlen(paths[v]), r->path, sizeof r->path);
    r->extracted = calls.extractReal(lines[v], (int64_t)strlen(lines[v]), lowers[v], (int64_t)strlen(lowers[v]),
                                     "depth", 5, 0, -1.0f);
    r->inside = calls.inside(0.7 * v + 0.5, 1.0, ringX, ringY, 6, 0.0, ends, 1);
    r->interpolatedFound = calls.triangle(0.5 + 0.2 * v, 0.5, tx, ty, tz, &r->interpolated);
    calls.shift(px, py, 1, 1.0, 2.0, 0.3f * (float)v, &r->local[0], &r->local[1]);
}

enum { kThreads = 4, kRounds = 150000 };
static Round expected[4];

static void* roundsOnAThread(void* unused) {
    (void)unused;
    Round r;
    for (long i = 0; i < kRounds; ++i) {
        const int v = (int)(i % 4);
        oneRound(v, &r);
        if (memcmp(&r, &expected[v], sizeof r) != 0) return (void*)1;
    }
    return NULL;
}

/* Routines that keep nothing between calls, called from 4 threads at once, give what they give on
 * one. Status 0, 5 when a thread could not be started, 6 when a result differed. */
static int threads(void) {
    calls.areal8 = (NumberTextFn)routine("AREAL8");
    calls.replaceAll = (ReplaceFn)routine("REPLACEALL");
    calls.fileNamePath = (PathFn)routine("FILENAMEPATH");
    calls.extractReal = (ExtractRealFn)routine("EXTRACTREAL");
    calls.inside = (InsideFn)routine("INSIDE_POLYGON_8");
    calls.triangle = (TriangleFn)routine("INTERPOLATE_TRIANGLE_8");
    calls.shift = (GeoShiftFn)routine("GEO_SHIFT");
    for (int v = 0; v < 4; ++v) oneRound(v, &expected[v]);
    pthread_t workers[kThreads];
    for (int t = 0; t < kThreads; ++t)
        if (pthread_create(&workers[t], NULL, roundsOnAThread, NULL) != 0) return 5;
    int differed = 0;
    for (int t = 0; t < kThreads; ++t) {
        void* result = NULL;
        pthread_join(workers[t], &result);
        if (result != NULL) differed = 1;
    }
    if (differed) return 6;
    say("4 threads agreed with one");
    return 0;
}

/* The message block as a Fortran bind(C) type or a Go or Rust struct lays it out: natural
 * alignment, no packing. */
typedef struct {
    double x, y;
    int32_t located, logUnit, msgMifUnit, msgMidUnit, chkMifUnit, chkMidUnit;
    char line[4][10000];
    char code[4];
    char reserved[4];
    double labelWidth, labelHeight;
    int32_t errors, warnings, checks, xyErrors, xyWarnings, xyChecks, number, severity;
    char detail[3][10000];
    int32_t csvUnit;
} NaturalBlock;

/* saved = DMESSAGES; DMESSAGES = saved in that layout stays inside the library's object. Status 0,
 * 5 when the layout is not the header's offsets and 70104 bytes, 6 when the object is not found,
 * 7 when it is shorter than the layout or not 8-aligned, 8 when the copy did not come back. */
static int blockCopy(void) {
    if (sizeof(NaturalBlock) != 70104 || offsetof(NaturalBlock, code) != 40040 ||
        offsetof(NaturalBlock, labelWidth) != 40048 || offsetof(NaturalBlock, detail) != 40096 ||
        offsetof(NaturalBlock, csvUnit) != 70096)
        return 5;
    Dl_info info;
    const ElfW(Sym)* symbol = NULL;
    if (dladdr1(block, &info, (void**)&symbol, RTLD_DL_SYMENT) == 0 || symbol == NULL) return 6;
    if (symbol->st_size < sizeof(NaturalBlock) || (uintptr_t)block % 8 != 0) return 7;
    static NaturalBlock saved;
    NaturalBlock* live = (NaturalBlock*)(void*)block;
    saved = *live;
    live->errors = saved.errors + 7;
    *live = saved;
    if (live->errors != saved.errors) return 8;
    say("DMESSAGES held a copy of its natural layout");
    return 0;
}

/* The calls that end the process through the fatal exit, one of each kind the header names. */
static void endByName(const char* mode) {
    static const float fx[2] = {1, 2}, fy[2] = {3, 4};
    static const double rx[12] = {0, 1, 1, 0, 0, 1, 5, 6, 6, 5, 5, 6}, ry[12] = {0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0};
    static const int32_t partEnds[2] = {5, 11};
    static const float tz[3] = {1, 2, 3};
    float a, b, c, d;
    int32_t r0, c0, r1, c1;
    char line[100];
    if (strcmp(mode, "end-readline") == 0) {
        memset(line, ' ', sizeof line);
        ((ReadLineFn)routine("READLINE"))(1001, line, sizeof line);
    } else if (strcmp(mode, "end-log-unit") == 0) {
        const int32_t unit = 5;
        memcpy(block + 20, &unit, sizeof unit); /* logUnit */
        say("WARNING 0001 - to the log");
    } else if (strcmp(mode, "end-dline-unit") == 0) {
        ((DLineFn)routine("DLINE"))(7);
    } else if (strcmp(mode, "end-keyword-without-equals") == 0) {
        ((ExtractFn)routine("EXTRACTSTRING"))("Depth 2", 7, "depth 2", 7, "depth", 5, 0, line, sizeof line);
    } else if (strcmp(mode, "end-no-number") == 0) {
        ((ExtractRealFn)routine("EXTRACTREAL"))("Depth = x", 9, "depth = x", 9, "depth", 5, 0, 0.0f);
    } else if (strcmp(mode, "end-parts-beyond-count") == 0) {
        ((InsideFn)routine("INSIDE_POLYGON_8"))(0.5, 0.5, rx, ry, 12, -1.0, partEnds, 1);
    } else if (strcmp(mode, "end-null-triangle") == 0) {
        ((TriangleSingleFn)routine("INTERPOLATE_TRIANGLE"))(1, 1, NULL, fy, tz, &a);
    } else if (strcmp(mode, "end-cell-size") == 0) {
        ((SubGridFn)routine("SET_SUB_GRID_AREA"))(fx, fy, 2, 0.0f, 5, 5, &r0, &c0, &r1, &c1, &a, &b, &c, &d);
    } else if (strcmp(mode, "end-null-points") == 0) {
        float local[2];
        ((GeoShiftFn)routine("GEO_SHIFT"))(NULL, rx, 2, 0.0, 0.0, 0.5f, local, local);
    }
}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    if (argc > 3) {
        const int fd = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || dup2(fd, 1) < 0) return 2;
        close(fd);
    }
    library = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "%s\n", dlerror());
        return 3;
    }
    block = (char*)dlsym(library, "DMESSAGES");
    dmessage = (DMessageFn)dlsym(library, "DMESSAGE");
    if (block == NULL || dmessage == NULL) return 4;
    const char* count = getenv("GM_HOST_LINES");
    const int lines = count != NULL ? atoi(count) : 300;
    char text[64];
    for (int k = 1; k <= lines; ++k) {
        snprintf(text, sizeof text, "Host line %d", k);
        say(text);
    }
    if (strcmp(argv[1], "unload") == 0) {
        if (dlclose(library) != 0) return 5;
        const struct timespec pause = {0, 300000000};
        nanosleep(&pause, NULL);
        sayOwn("host alive\n");
        return 0;
    }
    if (strcmp(argv[1], "signal") == 0) {
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        if (sigprocmask(SIG_BLOCK, &term, NULL) != 0) return 5;
        const int fd = signalfd(-1, &term, SFD_CLOEXEC);
        if (fd < 0) return 6;
        if (kill(getpid(), SIGTERM) != 0) return 7;
        struct pollfd wait = {fd, POLLIN, 0};
        if (poll(&wait, 1, 5000) != 1) return 8;
        struct signalfd_siginfo info;
        if (read(fd, &info, sizeof info) != (ssize_t)sizeof info || info.ssi_signo != SIGTERM) return 9;
        say("host read SIGTERM");
        return 0;
    }
    if (strcmp(argv[1], "fork") == 0) {
        say("before fork");
        const pid_t child = fork();
        if (child < 0) return 5;
        if (child == 0) exit(0);
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 6;
        say("after fork");
        return 0;
    }
    if (strcmp(argv[1], "geoshift") == 0) return geoShift();
    if (strcmp(argv[1], "threads") == 0) return threads();
    if (strcmp(argv[1], "block") == 0) return blockCopy();
    if (strncmp(argv[1], "end-", 4) == 0) {
        endByName(argv[1]);
        return 10;
    }
    return 2;
}
