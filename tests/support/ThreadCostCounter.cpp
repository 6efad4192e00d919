/*
 * Counts allocations and lock acquisitions per thread. The counters are thread_local, so each
 * thread sees only its own calls; the constructor zeroes them and switches counting on, the
 * destructor switches it off, and costs reads them in between. Each wrapped function bumps its
 * count, then forwards to the __real_ original. The replaced operator new and delete route C++
 * allocations through the wrapped allocator too. Counters on one thread do not nest: an inner one
 * resets the counts, and its destructor stops counting for the outer one.
 */
#include "tests/support/ThreadCostCounter.h"

#include <pthread.h>

#include <cerrno>
#include <cstdlib>
#include <new>

// The program is linked with --wrap=NAME for each function below, which sends the calls of every
// object in the link to __wrap_NAME and leaves __real_NAME for the original.

namespace
{
// When this is false, calls made outside a counter's lifetime pass through uncounted.
thread_local bool counting = false;
thread_local std::size_t locks = 0;
thread_local std::size_t allocations = 0;

void countAllocation()
{
    if (counting)
        ++allocations;
}

void countLock()
{
    if (counting)
        ++locks;
}
} // namespace

extern "C"
{
    // The linker resolves these names to the original library functions.
    void* __real_malloc(std::size_t size);
    void* __real_calloc(std::size_t count, std::size_t size);
    void* __real_realloc(void* pointer, std::size_t size);
    void* __real_aligned_alloc(std::size_t alignment, std::size_t size);
    int __real_posix_memalign(void** pointer, std::size_t alignment, std::size_t size);
    int __real_pthread_mutex_lock(pthread_mutex_t* mutex);
    int __real_pthread_mutex_trylock(pthread_mutex_t* mutex);
    int __real_pthread_rwlock_rdlock(pthread_rwlock_t* lock);
    int __real_pthread_rwlock_wrlock(pthread_rwlock_t* lock);

    void* __wrap_malloc(std::size_t size)
    {
        countAllocation();
        return __real_malloc(size);
    }

    void* __wrap_calloc(std::size_t count, std::size_t size)
    {
        countAllocation();
        return __real_calloc(count, size);
    }

    void* __wrap_realloc(void* pointer, std::size_t size)
    {
        // Each realloc counts as one allocation, whether it grows, shrinks or frees its block.
        countAllocation();
        return __real_realloc(pointer, size);
    }

    void* __wrap_aligned_alloc(std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __real_aligned_alloc(alignment, size);
    }

    int __wrap_posix_memalign(void** pointer, std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __real_posix_memalign(pointer, alignment, size);
    }

    int __wrap_pthread_mutex_lock(pthread_mutex_t* mutex)
    {
        countLock();
        return __real_pthread_mutex_lock(mutex);
    }

    // A trylock counts even when it fails to acquire the mutex.
    int __wrap_pthread_mutex_trylock(pthread_mutex_t* mutex)
    {
        countLock();
        return __real_pthread_mutex_trylock(mutex);
    }

    int __wrap_pthread_rwlock_rdlock(pthread_rwlock_t* lock)
    {
        countLock();
        return __real_pthread_rwlock_rdlock(lock);
    }

    int __wrap_pthread_rwlock_wrlock(pthread_rwlock_t* lock)
    {
        countLock();
        return __real_pthread_rwlock_wrlock(lock);
    }
}

// The C++ runtime's own operator new calls malloc from inside its shared library, out of reach of
// --wrap: these replace it and allocate through the wrapped malloc.
void* operator new(std::size_t size)
{
    // A size of 0 becomes 1, so that new still returns a distinct non-null block.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    const auto a = static_cast<std::size_t>(alignment);
    // aligned_alloc takes only sizes that are whole multiples of the alignment: for size 10 and
    // alignment 64, (10 + 63) / 64 * 64 gives 64.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}
// Every new here allocates with malloc or aligned_alloc, and free releases blocks from both, so
// all the deletes share it.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

namespace zv::test
{

// The counts are zeroed before counting starts, so nothing from before this counter's lifetime is
// included.
ThreadCostCounter::ThreadCostCounter()
{
    locks = 0;
    allocations = 0;
    counting = true;
}

ThreadCostCounter::~ThreadCostCounter()
{
    counting = false;
}

ThreadCosts ThreadCostCounter::costs() const
{
    // This reads the calling thread's counters; called from another thread, it reports that
    // thread's counts instead.
    return {locks, allocations};
}

} // namespace zv::test
