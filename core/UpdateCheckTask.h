// An update check on a thread of its own, as the editor runs one. The thread owns what it uses, so
// whoever starts it never waits for it: abandoning it (the window closes) cancels the download and
// drops the answer, and the plug-in may be deleted meanwhile. Threads still running when the
// process ends (or the library is unloaded) are cancelled then, and end within a few
// milliseconds: a quit never waits for a server or a name lookup.
#pragma once

#include "core/UpdateCheck.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace zv::xq
{

class UpdateCheckTask
{
public:
    using Answer = UpdateCheck::Answer;
    // Runs on the message thread with the answer, unless the task was abandoned first.
    using Deliver = std::function<void(Answer)>;

    // Starts `check` at once on a thread of its own.
    static std::shared_ptr<UpdateCheckTask> start(UpdateCheck::Check check, Deliver deliver);

    // Never waits for the check. Called on the message thread, where answers are delivered, it
    // guarantees that none is delivered afterwards.
    void abandon();
    bool hasFinished() const noexcept { return finished.load(); }

    UpdateCheckTask(const UpdateCheckTask&) = delete;
    UpdateCheckTask& operator=(const UpdateCheckTask&) = delete;

private:
    UpdateCheckTask(UpdateCheck::Check check, Deliver deliver);
    void run(const std::shared_ptr<UpdateCheckTask>& self);

    UpdateCheck::Check check;
    const Deliver deliver;
    // Held while an answer is posted: after abandon() returns, none is on its way.
    std::mutex posting;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
};

} // namespace zv::xq
