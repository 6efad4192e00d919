// A message thread of its own, as JUCE's LV2 wrapper runs on Linux: a thread that becomes the
// message thread and dispatches until the end of the scope. The thread that made it is then a
// host thread; it gets the message thread back afterwards. Each dispatch handles every message
// queued until the queue is empty, those posted meanwhile included, as JUCE's plug-in message
// thread and a host's idle call do: the longest one is kept.
#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace juce
{
// JUCE's Linux message queue, as its plug-in message thread drives it.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace zv::test
{

class RunningMessageThread
{
public:
    RunningMessageThread()
    {
        std::promise<void> started;
        auto isStarted = started.get_future();
        thread = std::thread(
            [this, &started]
            {
                juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
                started.set_value();
                while (!stopping.load())
                {
                    const auto index = dispatches++;
                    const auto start = std::chrono::steady_clock::now();
                    const bool dispatched = juce::dispatchNextMessageOnSystemQueue(true);
                    const auto took = (std::chrono::steady_clock::now() - start).count();
                    if (index >= firstCounted.load() && took > longest.load())
                        longest = took;
                    if (!dispatched)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
        isStarted.wait();
    }

    ~RunningMessageThread()
    {
        stopping = true;
        thread.join();
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

    // Runs the function on the message thread and waits for it.
    template <typename Function>
    void call(Function&& function)
    {
        std::promise<void> done;
        juce::MessageManager::callAsync(
            [&]
            {
                function();
                done.set_value();
            });
        done.get_future().wait();
    }

    std::chrono::milliseconds longestDispatch() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::duration(longest.load()));
    }
    // From the next dispatch on: one still running is not counted.
    void resetLongestDispatch()
    {
        firstCounted = dispatches.load();
        longest = 0;
    }

    RunningMessageThread(const RunningMessageThread&) = delete;
    RunningMessageThread& operator=(const RunningMessageThread&) = delete;

private:
    std::atomic<bool> stopping{false};
    std::atomic<std::chrono::steady_clock::rep> longest{0};
    std::atomic<long> dispatches{0}, firstCounted{0};
    std::thread thread;
};

} // namespace zv::test
