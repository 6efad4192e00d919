#include "core/UpdateCheckTask.h"

#include <juce_events/juce_events.h>

#include <thread>
#include <utility>
#include <vector>

namespace zv::xq
{
namespace
{
// The tasks' threads, so that none runs on in code that is being unloaded.
class TaskThreads
{
public:
    ~TaskThreads()
    {
        const std::lock_guard<std::mutex> guard(lock);
        for (auto& [task, thread] : running)
            task->abandon();
        for (auto& [task, thread] : running)
            thread.join();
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
