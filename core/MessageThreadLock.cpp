#include "core/MessageThreadLock.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace zv::xq
{
namespace
{
// Nested locks on one thread are free: the outer one holds the message thread already, or has
// waited its patience out, which the inner ones must not wait again.
thread_local int lockDepth = 0;
} // namespace

MessageThreadLock::MessageThreadLock(bool lockNow, std::chrono::milliseconds patienceToUse)
    : patience(patienceToUse)
{
    if (lockNow)
        lockMessageThread();
}

MessageThreadLock::~MessageThreadLock()
{
    unlockMessageThread();
}

void MessageThreadLock::lockMessageThread()
{
    if (held)
        return;
    held = true;
    const bool nested = lockDepth++ > 0;

    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (nested || manager == nullptr || manager->isThisTheMessageThread() ||
        manager->currentThreadHasLockedMessageManager())
    {
        exclusive = true;
        return;
    }

    // tryEnter waits until the message thread answers or abort is called: a watchdog bounds it.
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::thread watchdog(
        [&]
        {
            std::unique_lock<std::mutex> guard(mutex);
            if (!answered.wait_for(guard, patience, [&] { return done; }))
                lock.abort();
        });
    entered = lock.tryEnter();
    {
        const std::lock_guard<std::mutex> guard(mutex);
        done = true;
    }
    answered.notify_one();
    watchdog.join();
    exclusive = entered;
}

void MessageThreadLock::unlockMessageThread()
{
    if (!held)
        return;
    if (entered)
        lock.exit();
    held = entered = exclusive = false;
    --lockDepth;
}

} // namespace zv::xq
