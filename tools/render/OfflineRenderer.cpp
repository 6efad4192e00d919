#include "render/OfflineRenderer.h"

#include "core/EngineParameterMapping.h"
#include "engine/SubEngine.h"

#include <cmath>

namespace zv::corvane::tools
{
using namespace zv::corvane::v1;

std::optional<RenderResult> OfflineRenderer::render(const juce::AudioBuffer<float>& input,
                                                    double sampleRate, int blockSize, bool raw,
                                                    const xq::corvane::v1::ParameterValues& parameterValues,
                                                    bool bypass, std::string& error)
{
    const int channels = input.getNumChannels();
    if (channels > 16)
    {
        error = std::to_string(channels) + " channels; at most 16 are supported";
        return std::nullopt;
    }

    StaticParameters parameters;
    parameters.sample_rate = static_cast<std::int32_t>(sampleRate);
    parameters.num_channels = channels;
    // Interleaved files put the LFE after front left, right and centre.
    parameters.has_lfe = channels >= 3;
    parameters.lfe_channel = channels >= 4 ? 3 : 2;

    auto engine = SubEngine::construct(parameters);
    if (engine == nullptr || sampleRate != std::floor(sampleRate))
    {
        error = "unsupported sample rate " + juce::String(sampleRate, 0).toStdString()
                + " Hz (44.1 or 48 kHz times a power of two)";
        return std::nullopt;
    }

    RenderResult result;
    result.latency = static_cast<int>(engine->latency());
    const int length = input.getNumSamples();
    const int padded = raw ? length : length + result.latency;

    juce::AudioBuffer<float> work(channels, padded);
    work.clear();
    for (int c = 0; c < channels; ++c)
        work.copyFrom(c, 0, input, c, 0, length);

    // The parameters do not change during a render, so one record serves every block.
    const DynamicParameters dynamics =
        xq::corvane::v1::makeDynamicParameters(parameterValues, channels, bypass);
    for (int start = 0; start < padded; start += blockSize)
    {
        BufferView<float> view;
        view.num_channels = static_cast<std::uint32_t>(channels);
        view.num_samples = static_cast<std::uint64_t>(std::min(blockSize, padded - start));
        for (int c = 0; c < channels; ++c)
            view.channel_data[static_cast<std::size_t>(c)] = work.getWritePointer(c, start);
        if (!engine->update(dynamics))
        {
            error = "the engine refused the parameters";
            return std::nullopt;
        }
        if (!engine->process(view))
        {
            error = "the engine refused a block";
            return std::nullopt;
        }
    }

    const int offset = raw ? 0 : result.latency;
    result.output.setSize(channels, length);
    for (int c = 0; c < channels; ++c)
        result.output.copyFrom(c, 0, work, c, offset, length);
    return result;
}

} // namespace zv::corvane::tools
