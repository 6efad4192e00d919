// Holds JUCE's message thread between two of its messages while another thread works on the
// plug-in's state, so that timers (the parameter tree's write-back), the editor and the state's
// listeners never run alongside it. A thread may call while the message thread waits for that very
// thread: the wait for the lock is bounded, and the work then proceeds without it rather than hang.
#pragma once

#include <juce_events/juce_events.h>

#include <chrono>

namespace zv::xq
{

class MessageThreadLock
{
public:
    static constexpr std::chrono::milliseconds defaultPatience{1000};

    // Locks at once unless told not to.
    explicit MessageThreadLock(bool lockNow = true,
                               std::chrono::milliseconds patience = defaultPatience);
    ~MessageThreadLock();

    // Both may be called again: a held lock is not taken twice, a free one not freed twice. A
    // no-op on the message thread, inside another lock of this kind on the same thread, and
    // where no message manager exists.
    void lockMessageThread();
    void unlockMessageThread();

    // False when the message thread did not answer within the patience, or the lock is not held.
    bool isExclusive() const noexcept { return exclusive; }

private:
    const std::chrono::milliseconds patience;
    juce::MessageManager::Lock lock;
    bool held = false;    // counted in this thread's depth
    bool entered = false; // the message manager's lock is ours
    bool exclusive = false;

    JUCE_DECLARE_NON_COPYABLE(MessageThreadLock)
};

} // namespace zv::xq
