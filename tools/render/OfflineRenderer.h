// Runs a whole signal through the plug-in's processor in host-sized blocks, as a host would.
#pragma once

#include "core/ParameterTable.h"
#include "render/RenderOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <string>

namespace zv::corvane::tools
{

struct RenderResult
{
    juce::AudioBuffer<float> output;
    int latency = 0;
    // The plain values the plug-in ran with: the preset's, then the --param values over them.
    zv::xq::corvane::v1::ParameterValues parameters{};
};

class OfflineRenderer
{
public:
    // In the options' block size; time-aligned unless `raw`: the latency is trimmed from the front
    // and the tail flushed, so the output has the input's length either way. Before the first
    // block the options' preset is loaded, then the parameters given on the command line are set;
    // `bypass` processes every block as the host's bypass does. Nothing, with a message, when the
    // preset is refused or the plug-in cannot run at this rate and channel count.
    static std::optional<RenderResult> render(const juce::AudioBuffer<float>& input, double sampleRate,
                                              const RenderOptions& options, std::string& error);

    // The layout a file of `channels` channels is played in: mono, stereo, and from three channels
    // on the surround layout of that size with its LFE where a WAV file keeps it (after left, right
    // and, from four channels, centre). A disabled set when there is none.
    static juce::AudioChannelSet layoutFor(int channels);
};

} // namespace zv::corvane::tools
