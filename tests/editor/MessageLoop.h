// Waiting on the message loop in tests: on a condition, or until what was posted has run. A loop
// that runs for a fixed time may end before a posted message's turn on a loaded machine, and a
// condition that a window's timer may undo can be missed inside one slice: wait on what the
// action itself changed.
#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace zv::test
{

// Runs the message loop until the condition holds or the time is up.
inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 30000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

// Runs the message loop until everything posted before the call has run, and what that posted
// in turn, a few times over.
inline bool runPostedMessages(int timeoutMs = 60000)
{
    for (int round = 0; round < 3; ++round)
    {
        auto reached = std::make_shared<bool>(false);
        juce::MessageManager::callAsync([reached] { *reached = true; });
        if (!pumpUntil([reached] { return *reached; }, timeoutMs))
            return false;
    }
    return true;
}

} // namespace zv::test
