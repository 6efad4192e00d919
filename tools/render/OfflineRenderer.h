// Runs an input through the plug-in's processor in host-sized blocks, as a host would, and
// writes the result as it goes: memory does not grow with the input's length.
#pragma once

#include "core/ParameterTable.h"
#include "render/FloatWavOutput.h"
#include "render/RenderOptions.h"
#include "render/SampleSource.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <optional>
#include <string>

namespace zv::corvane::tools
{

struct RenderResult
{
    int latency = 0;
    std::int64_t samples = 0;
    // The plain values the plug-in ran with: the preset's, then the --param values over them.
    zv::xq::corvane::v1::ParameterValues parameters{};
    // For the summary: peaks and sums of squares over every channel and sample.
    float inputPeak = 0.0f, outputPeak = 0.0f;
    double inputSquares = 0.0, outputSquares = 0.0;
};

class OfflineRenderer
{
public:
    // In the options' block size; time-aligned unless `raw`: the latency is trimmed from the front
    // and the tail flushed, so the output has the input's length either way. Before the first
    // block the options' preset is loaded, then the parameters given on the command line are set;
    // `bypass` processes every block as the host's bypass does. The plug-in runs in the layout
    // the input names (ChannelOrder). Nothing, with a message, when the preset is refused, the
    // plug-in cannot run at this rate or in this layout (more than two channels and none of them
    // the LFE), or the input or the output fails part-way.
    static std::optional<RenderResult> render(SampleSource& input, const RenderOptions& options,
                                              FloatWavOutput& output, std::string& error);

    // The plug-in's rate rule: 44.1 or 48 kHz times a power of two, at most 768 kHz.
    static bool isSupportedRate(double sampleRate);
    static std::string unsupportedRateMessage(double sampleRate);
};

} // namespace zv::corvane::tools
