#include "core/UpdateCheckTask.h"

#include "core/HttpGet.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace zv::xq
{
namespace
{
// The tasks' threads, so that none runs on into code and data that the end of the process (or an
// unloading of the library) takes away: when the process ends, this object's destructor cancels
// every task still running and waits a short while for them. A fetch sees the cancellation
// within its poll interval and never waits for a name lookup (curl leaves one that hangs to a
// thread of its own, which touches nothing of ours), so the wait ends in a few milliseconds and
// each thread is joined. A thread that has not ended by the bound, which no fetch should reach,
// is detached rather than waited for: a host's quit must not hang on it.
class TaskThreads
{
public:
    static constexpr std::chrono::milliseconds exitWait{150};

    TaskThreads()
    {
        // Exit work runs in the reverse order of its registration, and this object's destructor
        // is registered when the constructor returns: the TLS library's own clean-up, registered
        // when curl first sets it up, then runs after the tasks have ended, not under a
        // handshake in progress.
        HttpGet::initialiseLibrary();
    }

    ~TaskThreads()
    {
        const std::lock_guard<std::mutex> guard(lock);
        for (auto& [task, thread] : running)
            task->abandon();
        const auto deadline = std::chrono::steady_clock::now() + exitWait;
        for (auto& [task, thread] : running)
        {
            while (!task->hasFinished() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (task->hasFinished())
                thread.join();
            else
                thread.detach();
        }
    }

    void add(std::shared_ptr<UpdateCheckTask> task, std::thread thread)
    {
        const std::lock_guard<std::mutex> guard(lock);
        // Finished threads are joined here, at no cost: they have nothing left to do.
        for (auto it = running.begin(); it != running.end();)
        {
            if (it->first->hasFinished())
            {
                it->second.join();
                it = running.erase(it);
            }
            else
            {
                ++it;
            }
        }
        running.emplace_back(std::move(task), std::move(thread));
    }

private:
    std::mutex lock;
    std::vector<std::pair<std::shared_ptr<UpdateCheckTask>, std::thread>> running;
};

TaskThreads& taskThreads()
{
    static TaskThreads threads;
    return threads;
}
} // namespace

UpdateCheckTask::UpdateCheckTask(UpdateCheck::Check check_, Deliver deliver_)
    : check(std::move(check_)), deliver(std::move(deliver_))
{
}

std::shared_ptr<UpdateCheckTask> UpdateCheckTask::start(UpdateCheck::Check check, Deliver deliver)
{
    std::shared_ptr<UpdateCheckTask> task(
        new UpdateCheckTask(std::move(check), std::move(deliver)));
    auto& threads = taskThreads();
    threads.add(task, std::thread([task] { task->run(task); }));
    return task;
}

void UpdateCheckTask::run(const std::shared_ptr<UpdateCheckTask>& self)
{
    const auto answer = check ? check(cancelled) : Answer{false, true};
    // What the check holds goes with its thread.
    check = nullptr;
    {
        const std::lock_guard<std::mutex> guard(posting);
        if (!cancelled)
            juce::MessageManager::callAsync(
                [self, answer]
                {
                    if (!self->cancelled && self->deliver)
                        self->deliver(answer);
                });
    }
    finished = true;
}

void UpdateCheckTask::abandon()
{
    const std::lock_guard<std::mutex> guard(posting);
    cancelled = true;
}

} // namespace zv::xq
