// Holds JUCE's message thread between two of its messages while a host thread works on the state,
// so that timers (the parameter tree's flush), the editor and the state's listeners never run
// alongside it. A host thread may call while the message thread waits for that very thread: the
// wait for the lock is bounded, and the call then proceeds without it rather than hang.
#pragma once

#include <juce_events/juce_events.h>

#include <chrono>

namespace zv::xq
{

class MessageThreadLock
{
public:
    static constexpr std::chrono::milliseconds defaultPatience{1000};

    // A no-op on the message thread, on a thread already holding the lock, and where no message
    // manager exists.
    explicit MessageThreadLock(std::chrono::milliseconds patience = defaultPatience);
    ~MessageThreadLock();

    // False only when the message thread did not answer within the patience.
    bool isExclusive() const noexcept { return exclusive; }

private:
    juce::MessageManager::Lock lock;
    bool entered = false;
    bool exclusive = false;

    JUCE_DECLARE_NON_COPYABLE(MessageThreadLock)
};

} // namespace zv::xq
