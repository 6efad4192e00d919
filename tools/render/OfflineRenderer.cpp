#include "render/OfflineRenderer.h"

#include "core/CorvaneProcessor.h"

#include <cmath>

namespace zv::corvane::tools
{
namespace product = zv::xq::corvane::v1;

juce::AudioChannelSet OfflineRenderer::layoutFor(int channels)
{
    using Set = juce::AudioChannelSet;
    switch (channels)
    {
    case 1:
        return Set::mono();
    case 2:
        return Set::stereo();
    case 3:
        return Set::channelSetWithChannels({Set::left, Set::right, Set::LFE});
    case 4:
        return Set::channelSetWithChannels({Set::left, Set::right, Set::centre, Set::LFE});
    case 5:
        return Set::channelSetWithChannels({Set::left, Set::right, Set::centre, Set::LFE, Set::centreSurround});
    case 6:
        return Set::create5point1();
    case 7:
        return Set::create6point1();
    case 8:
        return Set::create7point1();
    default:
        break;
    }
    if (channels < 1 || channels > 16)
        return Set::disabled();
    // Larger files: 7.1 followed by discrete channels.
    Set set = Set::create7point1();
    for (int i = 8; i < channels; ++i)
        set.addChannel(static_cast<Set::ChannelType>(Set::discreteChannel0 + i));
    return set;
}

std::optional<RenderResult> OfflineRenderer::render(const juce::AudioBuffer<float>& input,
                                                    double sampleRate, const RenderOptions& options,
                                                    std::string& error)
{
    const int blockSize = options.block_size;
    const bool raw = options.raw;
    const int channels = input.getNumChannels();
    // Refused before a processor exists, which would log the failure in the user's error log.
    if (sampleRate != std::floor(sampleRate)
        || !zv::corvane::v1::supported_sample_rate(static_cast<std::uint32_t>(sampleRate)))
    {
        error = "unsupported sample rate " + juce::String(sampleRate, 0).toStdString()
                + " Hz (44.1 or 48 kHz times a power of two)";
        return std::nullopt;
    }
    const auto layout = layoutFor(channels);
    if (layout.isDisabled())
    {
        error = std::to_string(channels) + " channels; at most 16 are supported";
        return std::nullopt;
    }

    product::CorvaneProcessor processor;
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add(layout);
    buses.outputBuses.add(layout);
    if (!processor.setBusesLayout(buses))
    {
        error = std::to_string(channels) + " channels: no channel layout the plug-in accepts";
        return std::nullopt;
    }

    if (!options.preset.empty())
    {
        const auto preset = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(options.preset));
        if (!preset.existsAsFile())
        {
            error = "no such preset file: '" + options.preset + "'";
            return std::nullopt;
        }
        if (!processor.loadPreset(preset.getFullPathName()))
        {
            error = "not a Corvane preset (damaged, too large or of another product): '" + options.preset + "'";
            return std::nullopt;
        }
    }

    // Set as a host or the editor would: snapped to the parameter's steps.
    RenderResult result;
    for (const auto& definition : product::parameterDefinitions())
    {
        const auto key = static_cast<std::size_t>(definition.key);
        auto* parameter = processor.parameterMap.at(definition.key);
        if (options.parameterGiven[key])
            parameter->setValueNotifyingHost(parameter->convertTo0to1(options.parameters[key]));
        result.parameters[key] = parameter->get();
    }

    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
    if (processor.getEngine() == nullptr)
    {
        error = "the plug-in could not prepare to play at " + juce::String(sampleRate, 0).toStdString() + " Hz";
        return std::nullopt;
    }

    result.latency = processor.getLatencySamples();
    const int length = input.getNumSamples();
    const int padded = raw ? length : length + result.latency;

    juce::AudioBuffer<float> work(channels, padded);
    work.clear();
    for (int c = 0; c < channels; ++c)
        work.copyFrom(c, 0, input, c, 0, length);

    juce::MidiBuffer midi;
    for (int start = 0; start < padded; start += blockSize)
    {
        const int count = std::min(blockSize, padded - start);
        juce::AudioBuffer<float> block(work.getArrayOfWritePointers(), channels, start, count);
        if (options.bypass)
            processor.processBlockBypassed(block, midi);
        else
            processor.processBlock(block, midi);
    }
    processor.releaseResources();

    const int offset = raw ? 0 : result.latency;
    result.output.setSize(channels, length);
    for (int c = 0; c < channels; ++c)
        result.output.copyFrom(c, 0, work, c, offset, length);
    return result;
}

} // namespace zv::corvane::tools
