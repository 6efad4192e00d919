// The lock of a plug-in's state: held by every path that touches the state tree, the undo manager
// or the plug-in's listener lists, on any thread but the audio thread. It is recursive, and free
// of deadlocks as long as its holders follow three rules: take it before any of JUCE's locks (the
// value-tree state's, a parameter's listener lock), never block on it inside a parameter's
// listener callback unless the thread holds it already, and never wait for another thread while
// holding it. Work that calls out of the plug-in (telling the host of parameters, gestures and
// changes: a host may take locks of its own there, held by a thread that waits for this one)
// waits until the outermost hold ends.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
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

    // Runs the work once this thread's outermost hold ends, at once when it holds none. Work
    // given with a key that is already waiting for the same hold's end is dropped.
    void afterRelease(std::function<void()> work, const void* key = nullptr);

    // For code that must already run under the lock (listeners of the state tree): stops the
    // process when it does not, in debug builds and in the sanitizer trees, which run every test.
    void expectHeld() const noexcept;

private:
    std::recursive_mutex mutex;
    std::atomic<std::thread::id> owner{};
    // The owner's alone.
    int depth = 0;
    std::vector<std::pair<const void*, std::function<void()>>> deferred;
};

} // namespace zv::xq
