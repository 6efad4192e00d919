// One HTTP GET over libcurl for a thread that may be given up on at any moment: it returns within
// a poll interval once `cancelled` turns true or its deadline passes, wherever the transfer
// stands, and never waits for a name lookup (curl leaves one that hangs to a thread of its own,
// which ends by itself and touches nothing of ours). Redirects are not followed: the caller
// checks each target first.
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cstddef>

namespace zv::xq
{

class HttpGet
{
public:
    struct Reply
    {
        // The transfer ended by itself, whatever the status; false when it failed, was cut
        // short or its body would have passed the limit.
        bool complete = false;
        int status = 0;
        // Where a redirect points, resolved against the address; empty for other replies.
        juce::String redirect;
        juce::MemoryBlock body;
    };

    static constexpr std::chrono::milliseconds pollInterval{20};

    static Reply fetch(const juce::String& address, const std::atomic<bool>& cancelled,
                       std::chrono::steady_clock::time_point deadline, int connectionTimeoutMs,
                       std::size_t maxBodyBytes);

    // Sets libcurl (and the TLS library under it) up for the process, once, and never tears it
    // down: a lookup left to curl may still run when the process ends. Whoever must run its exit
    // work before theirs calls this first: exit work runs in the reverse order of registration.
    static void initialiseLibrary();

    HttpGet() = delete;
};

} // namespace zv::xq
