/*
 * Drives two JACK clients on a named server to push test audio through another client and capture
 * what comes back. The constructor opens both clients, registers one output port per channel on
 * the player and one input port per channel on the recorder, and installs the callbacks. connectTo
 * then wires them to the client under test. play publishes the input and a zeroed result buffer,
 * switches the server to freewheeling and waits. The player's callback marks the frame time of the
 * first armed cycle, and both callbacks index the buffers by the distance from that mark; armed,
 * started, startFrame and framesRecorded are shared between the calling thread and the callbacks.
 */
#include "tests/hosted/JackPlayer.h"

#include <jack/jack.h>

#include <algorithm>
#include <thread>

namespace zv::test
{
namespace
{
// A loaded server may refuse a client for a moment (right after it left freewheeling, say).
jack_client_t* openClient(const std::string& serverName, const char* name)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Tries every 200 ms for up to ten seconds, then gives up with nullptr.
    for (;;)
    {
        jack_status_t status{};
        if (auto* client = jack_client_open(
                name, static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
                serverName.c_str()))
            return client;
        if (std::chrono::steady_clock::now() >= deadline)
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}
} // namespace

JackPlayer::JackPlayer(const std::string& serverName, int numChannels)
{
    player = openClient(serverName, "corvane-player");
    recorder = openClient(serverName, "corvane-recorder");
    // If either client failed to open, no ports are registered and opened() stays false; the
    // destructor still closes whichever client did open.
    if (!opened())
        return;
    // Port names count from 1, so three channels give out_1..out_3 and in_1..in_3, and index c-1
    // of playPorts pairs with index c-1 of recordPorts.
    for (int c = 1; c <= numChannels; ++c)
    {
        playPorts.push_back(jack_port_register(player, ("out_" + std::to_string(c)).c_str(),
                                               JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
        recordPorts.push_back(jack_port_register(recorder, ("in_" + std::to_string(c)).c_str(),
                                                 JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    }
    jack_set_process_callback(player, &JackPlayer::playCycle, this);
    jack_set_process_callback(recorder, &JackPlayer::recordCycle, this);
    jack_set_freewheel_callback(player, &JackPlayer::freewheelChanged, this);
    // A failed activation closes both clients, so opened() reports false from here on.
    if (jack_activate(player) != 0 || jack_activate(recorder) != 0)
    {
        jack_client_close(player);
        jack_client_close(recorder);
        player = recorder = nullptr;
    }
}

JackPlayer::~JackPlayer()
{
    for (auto* client : {player, recorder})
        if (client != nullptr)
        {
            jack_deactivate(client);
            jack_client_close(client);
        }
}

bool JackPlayer::connectTo(const std::string& client, const std::string& inputPrefix,
                           const std::string& outputPrefix, std::chrono::milliseconds timeout)
{
    if (!opened())
        return false;
    // The client's ports are numbered from 1 as well: index 0 with prefix "in_" gives
    // "<client>:in_1".
    const auto portName = [&](const std::string& prefix, std::size_t index)
    { return client + ":" + prefix + std::to_string(index + 1); };
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto allThere = [&]
    {
        for (std::size_t c = 0; c < playPorts.size(); ++c)
            for (const auto& prefix : {inputPrefix, outputPrefix})
                if (jack_port_by_name(player, portName(prefix, c).c_str()) == nullptr)
                    return false;
        return true;
    };
    // A single missing port, under either prefix, means another 50 ms wait, until the deadline.
    while (!allThere())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Player output c feeds the client's input c, and the client's output c feeds recorder input
    // c. The first failed connection returns false and leaves the earlier ones in place.
    for (std::size_t c = 0; c < playPorts.size(); ++c)
        if (jack_connect(player, jack_port_name(playPorts[c]), portName(inputPrefix, c).c_str()) !=
                0 ||
            jack_connect(recorder, portName(outputPrefix, c).c_str(),
                         jack_port_name(recordPorts[c])) != 0)
            return false;
    return true;
}

std::optional<Channels> JackPlayer::play(const Channels& input, std::chrono::milliseconds timeout)
{
    if (!opened() || input.size() != playPorts.size())
        return std::nullopt;
    // An empty input gives length 0, so the wait for recorded frames below ends at once.
    const std::size_t length = input.empty() ? 0 : input[0].size();
    // These are set before armed turns true, so the callbacks find them ready.
    playing = &input;
    recorded.assign(input.size(), std::vector<float>(length, 0.0f));
    framesRecorded = 0;
    started = false;
    // Armed only once the server freewheels: from then on every cycle waits for every client,
    // however loaded the machine is.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    jack_set_freewheel(player, 1);
    while (!freewheeling && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // If freewheeling has not begun by the deadline, armed stays false, nothing is recorded and a
    // nonzero length yields nullopt.
    armed = freewheeling.load();
    while (framesRecorded < length && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    armed = false;
    jack_set_freewheel(player, 0);
    // Back to the clock before anyone else joins the server; the callbacks no longer touch the
    // buffers once they see the player disarmed.
    const auto back = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (freewheeling && std::chrono::steady_clock::now() < back)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A partial recording counts as a timeout and returns nothing.
    if (framesRecorded < length)
        return std::nullopt;
    return recorded;
}

std::pair<unsigned, unsigned> JackPlayer::latencyReportedBy(const std::string& client)
{
    // The largest range over the client's ports and both directions: jalv 1.6.6 writes the
    // plug-in's latency into the capture range of its inputs and the playback range of its
    // outputs, and passes nothing on to the ports connected to them.
    std::pair<unsigned, unsigned> largest{0, 0};
    const char** names =
        jack_get_ports(player, ("^" + client + ":").c_str(), JACK_DEFAULT_AUDIO_TYPE, 0);
    // The loop does nothing when no port matches, and the result stays {0, 0}.
    for (const char** name = names; name != nullptr && *name != nullptr; ++name)
        for (const auto mode : {JackCaptureLatency, JackPlaybackLatency})
        {
            jack_latency_range_t range{};
            jack_port_get_latency_range(jack_port_by_name(player, *name), mode, &range);
            // Keeps the range with the largest maximum, the first one on ties: ranges (64,64) and
            // (128,256) yield {128, 256}.
            if (range.max > largest.second)
                largest = {static_cast<unsigned>(range.min), static_cast<unsigned>(range.max)};
        }
    jack_free(names);
    return largest;
}

void JackPlayer::freewheelChanged(int starting, void* data)
{
    static_cast<JackPlayer*>(data)->freewheeling = starting != 0;
}

int JackPlayer::playCycle(unsigned frames, void* data)
{
    auto& self = *static_cast<JackPlayer*>(data);
    // Read once, so the whole cycle either plays or stays silent.
    const bool live = self.armed.load();
    const jack_nframes_t now = jack_last_frame_time(self.player);
    if (live && !self.started)
    {
        self.startFrame = now;
        self.started = true;
    }
    // With a period of 256, the third armed cycle has now - startFrame = 512 and plays
    // source[512..767].
    const std::size_t offset = self.started ? now - self.startFrame : 0;
    for (std::size_t c = 0; c < self.playPorts.size(); ++c)
    {
        auto* out = static_cast<float*>(jack_port_get_buffer(self.playPorts[c], frames));
        // Zeros first, so disarmed cycles and frames past the end of the source stay silent.
        std::fill(out, out + frames, 0.0f);
        if (!live)
            continue;
        const auto& source = (*self.playing)[c];
        for (std::size_t i = 0; i < frames && offset + i < source.size(); ++i)
            out[i] = source[offset + i];
    }
    return 0;
}

int JackPlayer::recordCycle(unsigned frames, void* data)
{
    auto& self = *static_cast<JackPlayer*>(data);
    // The player ran first in this cycle: it has marked the start when it began.
    if (!self.armed || !self.started)
        return 0;
    const jack_nframes_t now = jack_last_frame_time(self.recorder);
    // Both clients run in the same cycle and read the same frame time, so this offset equals the
    // one the player used.
    const std::size_t offset = now - self.startFrame;
    std::size_t end = offset;
    for (std::size_t c = 0; c < self.recordPorts.size(); ++c)
    {
        const auto* in =
            static_cast<const float*>(jack_port_get_buffer(self.recordPorts[c], frames));
        auto& target = self.recorded[c];
        // Clamped to the buffer's size, so writing stops at the input's length.
        end = std::min(target.size(), offset + frames);
        for (std::size_t i = offset; i < end; ++i)
            target[i] = in[i - offset];
    }
    // play waits for this to reach the input's length.
    self.framesRecorded = end;
    return 0;
}

} // namespace zv::test
