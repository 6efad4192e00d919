// A message thread of its own, as JUCE's LV2 wrapper runs on Linux: a thread that becomes the
// message thread and dispatches until the end of the scope. The thread that made it is then a
// host thread; it gets the message thread back afterwards.
#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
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
                    if (!juce::dispatchNextMessageOnSystemQueue(true))
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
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

    RunningMessageThread(const RunningMessageThread&) = delete;
    RunningMessageThread& operator=(const RunningMessageThread&) = delete;

private:
    std::atomic<bool> stopping{false};
    std::thread thread;
};

} // namespace zv::test
