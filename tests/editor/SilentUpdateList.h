// An update list on loopback that never answers, and a check of it that says when it ended: what
// closing the window must never wait for.
#pragma once

#include "core/SettingsClient.h"
#include "core/UpdateCheck.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TemporaryHome.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace zv::test
{

struct SilentUpdateList
{
    SilentUpdateList()
    {
        LoopbackHttpServer::Reply silent;
        silent.body = "{}";
        silent.silentMs = 20000;
        server.route("/list", silent);
    }

    // Stands in for the plug-in's update check; the server's settings are this home's.
    zv::xq::UpdateCheck::Check check() const
    {
        return [url = server.url("/list"), ended = checkEnded](const std::atomic<bool>& cancelled)
        {
            zv::xq::SettingsClient settings("Vandrell", "corvane", 1);
            zv::xq::UpdateCheck updateCheck(juce::URL(url), "1.8", "linux", &settings);
            const auto answer = updateCheck.checkForUpdates(cancelled);
            *ended = true;
            return answer;
        };
    }

    // True once the check has asked, within five seconds.
    bool asked()
    {
        for (int i = 0; i < 500 && server.requestCount("/list") == 0; ++i)
            juce::Thread::sleep(10);
        return server.requestCount("/list") == 1;
    }

    const ScopedEnvironment noProxy{"no_proxy", "*"}; // loopback only
    LoopbackHttpServer server;
    const std::shared_ptr<std::atomic<bool>> checkEnded = std::make_shared<std::atomic<bool>>(false);
};

// How long the call took, in milliseconds.
template <typename Call>
long long millisecondsOf(Call&& call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

} // namespace zv::test
