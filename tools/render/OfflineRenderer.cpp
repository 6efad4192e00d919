#include "render/OfflineRenderer.h"

#include "core/CorvaneProcessor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zv::corvane::tools
{
namespace product = zv::xq::corvane::v1;

bool OfflineRenderer::isSupportedRate(double sampleRate)
{
    // Compared as a double first: a header's rate may be anything, infinity included.
    return sampleRate >= 1.0 && sampleRate <= static_cast<double>(zv::corvane::v1::max_sample_rate)
           && sampleRate == std::floor(sampleRate)
           && zv::corvane::v1::supported_sample_rate(static_cast<std::uint32_t>(sampleRate));
}

std::string OfflineRenderer::unsupportedRateMessage(double sampleRate)
{
    char rate[64];
    std::snprintf(rate, sizeof rate, "%.0f", sampleRate);
    return std::string("unsupported sample rate ") + rate + " Hz (44.1 or 48 kHz times a power of two, at most 768 kHz)";
}

namespace
{
// The preset is opened once by its path's bytes, which the system resolves (a ".." after a
// symbolic link leads where the link leads), and loaded through its descriptor: JUCE's file names
// would resolve the path as text, and cannot hold a name that is not UTF-8.
bool loadPreset(product::CorvaneProcessor& processor, const std::string& path, std::string& error)
{
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode))
    {
        error = "no such preset file: '" + path + "'";
        return false;
    }
    // Not blocking on a FIFO: the loader refuses anything but a regular file.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
    {
        error = "cannot open the preset file '" + path + "': " + std::strerror(errno);
        return false;
    }
    const bool loaded = processor.loadPreset("/dev/fd/" + juce::String(descriptor));
    ::close(descriptor);
    if (!loaded)
        error = "not a Corvane preset (damaged, too large or of another product): '" + path + "'";
    return loaded;
}

void tally(const juce::AudioBuffer<float>& block, int start, int count, float& peak, double& squares)
{
    for (int c = 0; c < block.getNumChannels(); ++c)
    {
        const float* data = block.getReadPointer(c, start);
        for (int i = 0; i < count; ++i)
        {
            peak = std::max(peak, std::abs(data[i]));
            squares += double(data[i]) * data[i];
        }
    }
}
} // namespace

std::optional<RenderResult> OfflineRenderer::render(SampleSource& input, const RenderOptions& options,
                                                    FloatWavOutput& output, std::string& error)
{
    const int blockSize = options.block_size;
    const bool raw = options.raw;
    const int channels = input.numChannels();
    const double sampleRate = input.sampleRate();
    // Refused before a processor exists, which would log the failure in the user's error log.
    if (!isSupportedRate(sampleRate))
    {
        error = unsupportedRateMessage(sampleRate);
        return std::nullopt;
    }
    const auto& order = input.channelOrder();
    const auto layout = order.layout();

    product::CorvaneProcessor processor;
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add(layout);
    buses.outputBuses.add(layout);
    if (!processor.setBusesLayout(buses))
    {
        error = layout.size() > 2 && layout.getChannelIndexForType(juce::AudioChannelSet::LFE) < 0
                    ? "no LFE channel for the subs: " + order.description() +
                          "; more than two channels need one"
                    : order.description() + ": a layout the plug-in does not accept";
        return std::nullopt;
    }

    if (!options.preset.empty() && !loadPreset(processor, options.preset, error))
        return std::nullopt;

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
    const std::int64_t length = input.lengthInSamples();
    result.samples = length;
    // Time-aligned: the first `latency` samples out are dropped and as many zeros go in after the
    // input, so the output lines up with the input and has its length.
    const std::int64_t padded = raw ? length : length + result.latency;
    std::int64_t toDrop = raw ? 0 : result.latency;

    juce::AudioBuffer<float> block(channels, blockSize);
    juce::MidiBuffer midi;
    for (std::int64_t start = 0; start < padded; start += blockSize)
    {
        const int count = static_cast<int>(std::min<std::int64_t>(blockSize, padded - start));
        const int fromInput = static_cast<int>(std::clamp<std::int64_t>(length - start, 0, count));
        if (fromInput > 0 && !input.read(block, fromInput, error))
            return std::nullopt;
        for (int c = 0; c < channels; ++c)
            block.clear(c, fromInput, count - fromInput);
        tally(block, 0, fromInput, result.inputPeak, result.inputSquares);

        juce::AudioBuffer<float> view(block.getArrayOfWritePointers(), channels, 0, count);
        if (options.bypass)
            processor.processBlockBypassed(view, midi);
        else
            processor.processBlock(view, midi);

        const int dropped = static_cast<int>(std::min<std::int64_t>(toDrop, count));
        toDrop -= dropped;
        tally(block, dropped, count - dropped, result.outputPeak, result.outputSquares);
        if (!output.write(block, dropped, count - dropped, error))
            return std::nullopt;
    }
    processor.releaseResources();
    return result;
}

} // namespace zv::corvane::tools
