#include "core/MessageThreadLock.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace zv::xq
{

MessageThreadLock::MessageThreadLock(std::chrono::milliseconds patience)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || manager->isThisTheMessageThread() ||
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

MessageThreadLock::~MessageThreadLock()
{
    if (entered)
        lock.exit();
}

} // namespace zv::xq
