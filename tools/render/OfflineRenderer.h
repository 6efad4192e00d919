// Runs a whole signal through the effect in host-sized blocks, as a host would.
#pragma once

#include "core/ParameterTable.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <string>

namespace zv::corvane::tools
{

struct RenderResult
{
    juce::AudioBuffer<float> output;
    int latency = 0;
};

class OfflineRenderer
{
public:
    // Time-aligned unless `raw`: the latency is trimmed from the front and the tail flushed, so the
    // output has the input's length either way. Every block gets the record the plug-in would
    // build from `parameterValues` and `bypass`. Nothing, with a message, when the effect cannot
    // run at this rate and channel count.
    static std::optional<RenderResult> render(const juce::AudioBuffer<float>& input, double sampleRate,
                                              int blockSize, bool raw,
                                              const zv::xq::corvane::v1::ParameterValues& parameterValues,
                                              bool bypass, std::string& error);
};

} // namespace zv::corvane::tools
