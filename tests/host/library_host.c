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
 *
 * With OUT, standard output goes to that file (created or emptied) first. The count of lines
 * printed first is the environment's GM_HOST_LINES (300 when unset). Status 0 when every step
 * went as planned; 2 to 9 name the step that failed. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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
    return 2;
}
