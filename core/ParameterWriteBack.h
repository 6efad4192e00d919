// Writes changed parameter values into the state tree on the message thread, in place of the
// value-tree state's own timer: that one writes under a lock of its own that no other path can
// take first, and may run into an instance that a host deletes on another thread. This one lives
// on the heap and is deleted where no tick can run: a plug-in deleted on another thread detaches
// it and leaves its deletion to the message thread.
#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <mutex>

namespace zv::xq
{

class ParameterWriteBack : private juce::Timer
{
public:
    static constexpr int intervalMs = 100;

    // Calls writeBack every interval on the message thread until detached.
    static ParameterWriteBack* start(std::function<void()> writeBack);

    // Any thread; once it returns, writeBack is never called again. The object must not be used
    // afterwards.
    void detach();

    ParameterWriteBack(const ParameterWriteBack&) = delete;
    ParameterWriteBack& operator=(const ParameterWriteBack&) = delete;

private:
    // A message that deletes the object when the message thread is done with it.
    struct Disposal;

    explicit ParameterWriteBack(std::function<void()> writeBack);
    ~ParameterWriteBack() override;
    void timerCallback() override;

    // Held for a whole write-back, so that detaching waits for one in progress.
    std::mutex lock;
    std::function<void()> writeBack;
};

} // namespace zv::xq
