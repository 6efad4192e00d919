#include "core/StateLock.h"

#include <utility>

namespace zv::xq
{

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
    auto work = std::exchange(deferred, {});
    owner = std::thread::id();
    mutex.unlock();
    for (auto& each : work)
        each();
}

bool StateLock::isHeldByCurrentThread() const noexcept
{
    return owner.load() == std::this_thread::get_id();
}

void StateLock::afterRelease(std::function<void()> work)
{
    if (isHeldByCurrentThread())
        deferred.push_back(std::move(work));
    else
        work();
}

} // namespace zv::xq
