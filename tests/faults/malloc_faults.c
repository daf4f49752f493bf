/* Loaded into the real program (LD_PRELOAD) by the memory-fault tests: malloc, calloc and realloc
 * fail the n-th call counted from the moment the count is armed, once or from then on. The count
 * is armed when the program has made its first temporary output file (an open with O_CREAT of a
 * name holding ".gm-tmp-"), or, with GM_FAULT_ARM=main, when main is called (after the static
 * constructors: the wrapper of __libc_start_main hands it a main of its own).
 *
 *   GM_FAULT_ARM=main    arm at the start of main (else: tmp, at the first temporary file)
 *   GM_FAULT_AT=n        the call that fails first (1: the first after arming; unset: none)
 *   GM_FAULT_FROM=1      every call from the n-th on fails (else only the n-th)
 *   GM_FAULT_COUNT=path  at the normal end of the process, the number of calls counted after
 *                        arming is written to path (to size a sweep)
 *   GM_FAULT_OWN=1       only the program's own calls are counted and fail first: those made
 *                        from the executable itself or from the C++ library (operator new);
 *                        once one has failed with GM_FAULT_FROM=1, every call fails, whoever
 *                        makes it (a library such as netCDF's meets memory gone for good, never
 *                        a refusal in the middle of its own work first)
 *
 * The allocator itself stays glibc's (__libc_malloc and its twins); free is not replaced. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <link.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* old, size_t size);

static long long failAt = 0;  /* 0: no call fails */
static int failFrom = 0;
static int armed = 0;
static long long counted = 0;
static const char* countPath = NULL;
static int armAtMain = 0;
static int ownOnly = 0;
static int failing = 0; /* a call has failed with GM_FAULT_FROM=1: every call fails from now on */

/* The code of the executable and of the C++ library, whose calls are the program's own. */
enum { kMaxRanges = 16 };
static struct {
    uintptr_t start, end;
} ownCode[kMaxRanges];
static int ownRanges = 0;

static long long number(const char* text) {
    long long value = 0;
    if (text == NULL) return 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + (*text - '0');
    return value;
}

__attribute__((constructor)) static void setUp(void) {
    failAt = number(getenv("GM_FAULT_AT"));
    failFrom = number(getenv("GM_FAULT_FROM")) != 0;
    countPath = getenv("GM_FAULT_COUNT");
    const char* arm = getenv("GM_FAULT_ARM");
    armAtMain = arm != NULL && strcmp(arm, "main") == 0;
    ownOnly = number(getenv("GM_FAULT_OWN")) != 0;
}

/* Records the executable segments of the executable (the first object listed, named "") and of
 * the C++ library. */
static int noteOwnCode(struct dl_phdr_info* info, size_t size, void* first) {
    (void)size;
    const int isProgram = *(int*)first;
    *(int*)first = 0;
    if (!isProgram && strstr(info->dlpi_name, "libstdc++") == NULL) return 0;
    for (int k = 0; k < info->dlpi_phnum && ownRanges < kMaxRanges; ++k) {
        const ElfW(Phdr)* segment = &info->dlpi_phdr[k];
        if (segment->p_type != PT_LOAD || (segment->p_flags & PF_X) == 0) continue;
        ownCode[ownRanges].start = info->dlpi_addr + segment->p_vaddr;
        ownCode[ownRanges].end = ownCode[ownRanges].start + segment->p_memsz;
        ++ownRanges;
    }
    return 0;
}

static int isOwnCall(const void* caller) {
    const uintptr_t at = (uintptr_t)caller;
    for (int k = 0; k < ownRanges; ++k)
        if (at >= ownCode[k].start && at < ownCode[k].end) return 1;
    return 0;
}

__attribute__((destructor)) static void report(void) {
    if (countPath == NULL) return;
    char digits[24];
    int length = 0;
    long long value = __atomic_load_n(&counted, __ATOMIC_SEQ_CST);
    char reversed[24];
    do {
        reversed[length++] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0 && length < 23);
    for (int k = 0; k < length; ++k) digits[k] = reversed[length - 1 - k];
    digits[length++] = '\n';
    const int fd = (int)syscall(SYS_openat, AT_FDCWD, countPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const ssize_t written = write(fd, digits, (size_t)length);
    (void)written;
    close(fd);
}

/* Whether this call, made from caller, fails. */
static int refuse(const void* caller) {
    if (!__atomic_load_n(&armed, __ATOMIC_SEQ_CST)) return 0;
    if (__atomic_load_n(&failing, __ATOMIC_SEQ_CST)) return 1;
    if (ownOnly && !isOwnCall(caller)) return 0;
    const long long call = __atomic_add_fetch(&counted, 1, __ATOMIC_SEQ_CST);
    if (failAt == 0) return 0;
    const int fails = failFrom ? call >= failAt : call == failAt;
    if (fails && failFrom) __atomic_store_n(&failing, 1, __ATOMIC_SEQ_CST);
    return fails;
}

void* malloc(size_t size) {
    if (refuse(__builtin_return_address(0))) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    if (refuse(__builtin_return_address(0))) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_calloc(count, size);
}

void* realloc(void* old, size_t size) {
    if (refuse(__builtin_return_address(0))) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_realloc(old, size);
}

/* The opens: the first temporary output file made arms the count. */
static int openedAt(int folder, const char* path, int flags, mode_t mode) {
    const int fd = (int)syscall(SYS_openat, folder, path, flags, mode);
    if (fd >= 0 && (flags & O_CREAT) != 0 && strstr(path, ".gm-tmp-") != NULL)
        __atomic_store_n(&armed, 1, __ATOMIC_SEQ_CST);
    return fd; /* on failure syscall() has set errno */
}

static mode_t modeOf(int flags, va_list rest) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? (mode_t)va_arg(rest, int) : 0;
}

int open(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = modeOf(flags, rest);
    va_end(rest);
    return openedAt(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = modeOf(flags, rest);
    va_end(rest);
    return openedAt(AT_FDCWD, path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = modeOf(flags, rest);
    va_end(rest);
    return openedAt(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = modeOf(flags, rest);
    va_end(rest);
    return openedAt(folder, path, flags, mode);
}

/* The start of main: the program's main is called through armedMain, which arms the count first
 * when GM_FAULT_ARM=main. */
typedef int (*MainFunction)(int, char**, char**);
typedef int (*StartMain)(MainFunction, int, char**, void (*)(void), void (*)(void), void (*)(void), void*);

static MainFunction programMain = NULL;

static int armedMain(int argc, char** argv, char** env) {
    if (ownOnly) {
        int first = 1;
        dl_iterate_phdr(noteOwnCode, &first);
    }
    if (armAtMain) __atomic_store_n(&armed, 1, __ATOMIC_SEQ_CST);
    return programMain(argc, argv, env);
}

int __libc_start_main(MainFunction main, int argc, char** argv, void (*init)(void), void (*fini)(void),
                      void (*rtldFini)(void), void* stackEnd) {
    const StartMain start = (StartMain)dlsym(RTLD_NEXT, "__libc_start_main");
    if (start == NULL) _exit(127);
    programMain = main;
    return start(armedMain, argc, argv, init, fini, rtldFini, stackEnd);
}
