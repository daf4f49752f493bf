/* Loaded into a process (LD_PRELOAD) to count the heap bytes it holds: malloc, calloc, realloc,
 * the aligned forms and free keep a running total of the bytes live (as malloc_usable_size gives
 * them) and its highest value since the last mark. The process reads them through
 *   unsigned long long gm_count_mark(void);   marks: the peak starts again from the bytes live,
 *                                             which it returns
 *   unsigned long long gm_count_peak(void);   the highest bytes live since the mark
 * found with dlsym (RTLD_DEFAULT), so a program run without the library still runs. The allocator
 * itself stays glibc's. */
#define _GNU_SOURCE
#include <malloc.h>
#include <stddef.h>
#include <stdlib.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* old, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);
extern void __libc_free(void* block);

static unsigned long long live = 0;
static unsigned long long peak = 0;

static void added(void* block) {
    if (block == NULL) return;
    const unsigned long long now = __atomic_add_fetch(&live, malloc_usable_size(block), __ATOMIC_SEQ_CST);
    unsigned long long high = __atomic_load_n(&peak, __ATOMIC_SEQ_CST);
    while (now > high && !__atomic_compare_exchange_n(&peak, &high, now, 0, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
    }
}

static void removed(void* block) {
    if (block != NULL) __atomic_sub_fetch(&live, malloc_usable_size(block), __ATOMIC_SEQ_CST);
}

unsigned long long gm_count_mark(void) {
    const unsigned long long now = __atomic_load_n(&live, __ATOMIC_SEQ_CST);
    __atomic_store_n(&peak, now, __ATOMIC_SEQ_CST);
    return now;
}

unsigned long long gm_count_peak(void) { return __atomic_load_n(&peak, __ATOMIC_SEQ_CST); }

/* A block just had, counted. */
static void* counted(void* block) {
    added(block);
    return block;
}

void* malloc(size_t size) { return counted(__libc_malloc(size)); }

void* calloc(size_t count, size_t size) { return counted(__libc_calloc(count, size)); }

void* realloc(void* old, size_t size) {
    const size_t before = old != NULL ? malloc_usable_size(old) : 0;
    void* block = __libc_realloc(old, size);
    if (block == NULL) {
        if (size == 0) __atomic_sub_fetch(&live, before, __ATOMIC_SEQ_CST); /* freed */
        return NULL;                                                         /* else kept as it was */
    }
    __atomic_sub_fetch(&live, before, __ATOMIC_SEQ_CST);
    added(block);
    return block;
}

void* memalign(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size) {
    void* block = __libc_memalign(alignment, size);
    if (block == NULL) return 12; /* ENOMEM */
    added(block);
    *out = block;
    return 0;
}

void free(void* block) {
    removed(block);
    __libc_free(block);
}
