// The lock of a plug-in's state: held by every path that touches the state tree, the undo manager
// or the plug-in's listener lists, on any thread but the audio thread. It is recursive, and free
// of deadlocks as long as its holders follow three rules: take it before any of JUCE's locks (the
// value-tree state's, a parameter's listener lock), never block on it inside a parameter's
// listener callback unless the thread holds it already, and never wait for another thread while
// holding it. Work that calls out of the plug-in (telling the host) waits until the outermost
// hold ends.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zv::xq
{

class StateLock
{
public:
    using ScopedLock = std::lock_guard<StateLock>;

    StateLock() = default;
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

    void lock();
    bool try_lock();
    void unlock();
    bool isHeldByCurrentThread() const noexcept;

    // Runs the work once this thread's outermost hold ends; the lock must be held.
    void afterRelease(std::function<void()> work);

private:
    std::recursive_mutex mutex;
    std::atomic<std::thread::id> owner{};
    // The owner's alone.
    int depth = 0;
    std::vector<std::function<void()>> deferred;
};

} // namespace zv::xq
