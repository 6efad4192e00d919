// corvane-render: runs Corvane offline over an audio file or a generated test signal.
#include "render/AudioFileIO.h"
#include "render/OfflineRenderer.h"
#include "render/RenderOptions.h"
#include "render/SignalGenerator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <iostream>

using namespace zv::corvane::tools;

namespace
{
std::string decibels(float gain)
{
    if (!(gain > 0.0f))
        return "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 20.0 * std::log10(gain));
    return text;
}

float rmsOf(const juce::AudioBuffer<float>& buffer)
{
    double sum = 0.0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sum += double(buffer.getSample(c, i)) * buffer.getSample(c, i);
    const double count = double(buffer.getNumChannels()) * buffer.getNumSamples();
    return count > 0 ? static_cast<float>(std::sqrt(sum / count)) : 0.0f;
}

float peakOf(const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = std::max(peak, buffer.getMagnitude(c, 0, buffer.getNumSamples()));
    return peak;
}

int fail(const std::string& message, int code = 1)
{
    std::cerr << "corvane-render: " << message << "\n";
    return code;
}
} // namespace

int main(int argc, char** argv)
{
    // The processor's parameter state needs JUCE's message system; no window is ever opened.
    const juce::ScopedJuceInitialiser_GUI juce;

    std::string error;
    const auto options = RenderOptions::parse({argv + 1, argv + argc}, error);
    if (!options)
        return fail(error + " (see --help)", 2);
    if (options->help)
    {
        std::cout << RenderOptions::usage();
        return 0;
    }
    if (options->listParameters)
    {
        std::cout << RenderOptions::parameterList();
        return 0;
    }

    AudioFileContent input;
    if (SignalGenerator::isGeneratorName(options->input))
    {
        if (options->channels > 16)
            return fail(std::to_string(options->channels) + " channels; at most 16 are supported", 2);
        auto generated = SignalGenerator::generate(options->input, options->sample_rate,
                                                   options->channels, options->seconds, error);
        if (!generated)
            return fail(error, 2);
        input.buffer = std::move(*generated);
        input.sampleRate = options->sample_rate;
    }
    else
    {
        auto content = AudioFileIO::read(options->input, error);
        if (!content)
            return fail(error);
        input = std::move(*content);
    }

    auto rendered = OfflineRenderer::render(input.buffer, input.sampleRate, *options, error);
    if (!rendered)
        return fail(error);

    if (!AudioFileIO::writeFloatWav(options->output, rendered->output, input.sampleRate, error))
        return fail(error);

    std::cout << "rendered " << options->input << " -> " << options->output << "\n"
              << "  rate " << input.sampleRate << " Hz, " << input.buffer.getNumChannels()
              << " channels, " << input.buffer.getNumSamples() << " samples, block "
              << options->block_size << "\n"
              << "  latency " << rendered->latency << " samples ("
              << (options->raw ? "kept" : "trimmed, output time-aligned") << ")\n"
              << (options->preset.empty() ? "" : "  preset " + options->preset + "\n")
              << "  parameters: " << options->parameterSummary(rendered->parameters) << "\n"
              << "  in:  peak " << decibels(peakOf(input.buffer)) << " dBFS, RMS "
              << decibels(rmsOf(input.buffer)) << " dBFS\n"
              << "  out: peak " << decibels(peakOf(rendered->output)) << " dBFS, RMS "
              << decibels(rmsOf(rendered->output)) << " dBFS\n";
    return 0;
}
