/*
 * A recursive mutex that also records its owning thread and hold depth, so any thread can ask
 * whether it holds the lock. Work queued with afterRelease during a hold runs on the holding
 * thread once its outermost unlock has released the mutex.
 */
#include "core/StateLock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace zv::xq
{

// owner is read without the mutex by any thread, so its atomic must not fall back on an internal
// lock.
static_assert(std::atomic<std::thread::id>::is_always_lock_free);

void StateLock::lock()
{
    mutex.lock();
    if (depth++ == 0)
        owner = std::this_thread::get_id();
}

bool StateLock::try_lock()
{
    if (!mutex.try_lock())
        return false;
    if (depth++ == 0)
        owner = std::this_thread::get_id();
    return true;
}

void StateLock::unlock()
{
    if (--depth > 0)
    {
        mutex.unlock();
        return;
    }
    // The queue is taken and owner cleared before the mutex is released, so queued work runs with
    // the lock free; work that locks again or queues more starts a new hold and a new list.
    auto work = std::exchange(deferred, {});
    owner = std::thread::id();
    mutex.unlock();
    for (auto& waiting : work)
        waiting.second();
}

bool StateLock::isHeldByCurrentThread() const noexcept
{
    return owner.load() == std::this_thread::get_id();
}

void StateLock::afterRelease(std::function<void()> work, const void* key)
{
    if (!isHeldByCurrentThread())
    {
        work();
        return;
    }
    if (key != nullptr && std::any_of(deferred.begin(), deferred.end(),
                                      [key](const auto& waiting) { return waiting.first == key; }))
        return;
    deferred.emplace_back(key, std::move(work));
}

void StateLock::expectHeld() const noexcept
{
#if defined(CORVANE_STRICT_STATE_LOCK) || !defined(NDEBUG)
    if (!isHeldByCurrentThread())
    {
        std::fputs("The state lock is not held on a path that needs it\n", stderr);
        std::abort();
    }
#endif
}

} // namespace zv::xq
