/*
 * Replaces the process's malloc family with wrappers that forward to glibc's __libc_ entry points
 * and keep a running total of held bytes and its highest value. Blocks are measured by
 * malloc_usable_size rather than the requested size, so a release subtracts what the allocation
 * added without any header of its own. The counters are atomics with constant initialisers, usable
 * by allocations made before main.
 */
#include "HeapCounter.h"

#include <atomic>
#include <cerrno>
#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace {

std::atomic<std::size_t> heldBytes{0};
std::atomic<std::size_t> peakBytes{0};

void added(void* p)
{
    if (!p)
        return;
    // fetch_add returns the total before the addition, so the size is added again to get the new
    // one.
    const std::size_t now = heldBytes.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
    std::size_t seen = peakBytes.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once this total is stored or another thread
    // has stored a higher one.
    while (now > seen && !peakBytes.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}

void removed(void* p)
{
    if (p)
        heldBytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
}

} // namespace

namespace heapcounter {

std::size_t current()
{
    return heldBytes.load();
}

std::size_t peak()
{
    return peakBytes.load();
}

void resetPeak()
{
    peakBytes.store(heldBytes.load());
}

} // namespace heapcounter

extern "C" {

void* malloc(size_t size)
{
    void* p = __libc_malloc(size);
    added(p);
    return p;
}

void* calloc(size_t n, size_t size)
{
    void* p = __libc_calloc(n, size);
    added(p);
    return p;
}

void* realloc(void* old, size_t size)
{
    // Read before the call, because old may no longer be a valid block afterwards.
    const std::size_t before = old ? malloc_usable_size(old) : 0;
    void* p = __libc_realloc(old, size);
    // A null result with a nonzero size is a failure that leaves the old block alive, so it stays
    // counted.
    if (p || size == 0) {
        heldBytes.fetch_sub(before, std::memory_order_relaxed);
        added(p);
    }
    return p;
}

void free(void* p)
{
    removed(p);
    __libc_free(p);
}

void* memalign(size_t alignment, size_t size)
{
    void* p = __libc_memalign(alignment, size);
    added(p);
    return p;
}

void* aligned_alloc(size_t alignment, size_t size)
{
    // Goes through memalign above, which does the counting, so the block is added once.
    return memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    void* p = memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

} // extern "C"
