/* Loaded into the real program (LD_PRELOAD) by the tests of what a thread keeps.
 *
 * The C++ runtime registers the destructor of a thread-local object with glibc
 * (__cxa_thread_atexit_impl) at the object's first use in each thread; glibc allocates a record
 * for it and, when that allocation fails, ends the process with a message and abort(). With
 * GM_FAULT_TLS_DTOR=1 every such registration is refused as glibc refuses it without memory, so
 * that a run shows whether the program keeps any such object.
 *
 *   GM_FAULT_TLS_DTOR=1    every registration of a thread-local destructor is refused
 *   GM_FAULT_THREADS=path  at the normal end of the process, the number of threads it started is
 *                          written to path (to see that a run's passes went to several cores) */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static int refuseRegistrations = 0;
static const char* threadsPath = NULL;
static long long threadsStarted = 0;

typedef int (*RegisterDestructor)(void (*)(void*), void*, void*);
typedef int (*CreateThread)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

__attribute__((constructor)) static void setUp(void) {
    const char* refuse = getenv("GM_FAULT_TLS_DTOR");
    refuseRegistrations = refuse != NULL && refuse[0] == '1';
    threadsPath = getenv("GM_FAULT_THREADS");
}

__attribute__((destructor)) static void report(void) {
    if (threadsPath == NULL) return;
    char line[32];
    const int length = snprintf(line, sizeof line, "%lld\n", __atomic_load_n(&threadsStarted, __ATOMIC_SEQ_CST));
    const int fd = open(threadsPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const ssize_t written = write(fd, line, (size_t)length);
    (void)written;
    close(fd);
}

int __cxa_thread_atexit_impl(void (*destructor)(void*), void* object, void* owner) {
    const RegisterDestructor next = (RegisterDestructor)dlsym(RTLD_NEXT, "__cxa_thread_atexit_impl");
    if (refuseRegistrations || next == NULL) {
        static const char message[] = "Fatal glibc error: failed to register TLS destructor: out of memory\n";
        const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
        (void)written;
        abort();
    }
    return next(destructor, object, owner);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument) {
    const CreateThread next = (CreateThread)dlsym(RTLD_NEXT, "pthread_create");
    if (next == NULL) return EAGAIN;
    const int failed = next(thread, attributes, start, argument);
    if (failed == 0) __atomic_add_fetch(&threadsStarted, 1, __ATOMIC_SEQ_CST);
    return failed;
}
