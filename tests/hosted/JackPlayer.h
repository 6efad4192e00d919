// Plays audio into a JACK client's inputs and records its outputs, frame-aligned: one client
// plays, another records, so that within each cycle the server runs the player, the client under
// test and then the recorder. The server freewheels meanwhile, so a test never waits for the
// audio's real duration.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct _jack_client;
struct _jack_port;

namespace zv::test
{

// Channels of samples, all of the same length.
using Channels = std::vector<std::vector<float>>;

class JackPlayer
{
public:
    JackPlayer(const std::string& serverName, int numChannels);
    ~JackPlayer();

    JackPlayer(const JackPlayer&) = delete;
    JackPlayer& operator=(const JackPlayer&) = delete;

    bool opened() const { return player != nullptr && recorder != nullptr; }

    // Waits for the client's ports "<client>:<inputPrefix>1".. and "<client>:<outputPrefix>1"..,
    // then connects them. False when they do not appear in time.
    bool connectTo(const std::string& client, const std::string& inputPrefix,
                   const std::string& outputPrefix, std::chrono::milliseconds timeout);

    // The input played from a cycle's start, and what came back in the same frames; nothing when
    // it did not come back in time.
    std::optional<Channels> play(const Channels& input, std::chrono::milliseconds timeout);

    // The latency a client reports for itself to the server (minimum and maximum).
    std::pair<unsigned, unsigned> latencyReportedBy(const std::string& client);

private:
    static int playCycle(unsigned frames, void* self);
    static int recordCycle(unsigned frames, void* self);
    static void freewheelChanged(int starting, void* self);

    _jack_client* player = nullptr;
    _jack_client* recorder = nullptr;
    std::vector<_jack_port*> playPorts, recordPorts;

    const Channels* playing = nullptr;
    Channels recorded;
    std::atomic<bool> freewheeling{false};
    std::atomic<bool> armed{false};
    std::atomic<bool> started{false};
    std::atomic<unsigned> startFrame{0};
    std::atomic<std::size_t> framesRecorded{0};
};

} // namespace zv::test
