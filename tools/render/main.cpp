// corvane-render: runs Corvane offline over an audio file or a generated test signal.
#include "render/AudioFileInput.h"
#include "render/FloatWavOutput.h"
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
// Formats a linear gain as decibels with one decimal; for example, 0.5 gives 20 × log10(0.5),
// which prints as -6.0.
std::string decibels(float gain)
{
    // The negated comparison sends zero, negative gains and NaN to "-inf", so none of them reach
    // log10.
    if (!(gain > 0.0f))
        return "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 20.0 * std::log10(gain));
    return text;
}

// Computes RMS over every sample of every channel from a running sum of squares; for example, a
// sum of 2.0 over 2 channels of 4 samples gives sqrt(2.0 / 8) = 0.5.
float rmsOf(double squares, std::int64_t samples, int channels)
{
    const double count = double(channels) * double(samples);
    // With no samples or no channels the result is 0, which decibels prints as "-inf".
    return count > 0 ? static_cast<float>(std::sqrt(squares / count)) : 0.0f;
}

// Writes the prefixed message to stderr and returns the exit code: 1 by default, while callers
// pass 2 for command-line faults.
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
    // Parses every argument after the program name; on failure the result is empty and error holds
    // the reason.
    const auto options = RenderOptions::parse({argv + 1, argv + argc}, error);
    if (!options)
        return fail(error + " (see --help)", 2);
    // Help and the parameter list return before any input is opened, so they need no valid input
    // or output.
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

    // A generated input is part of the command line: its faults are exit code 2, like any other.
    std::unique_ptr<SampleSource> input;
    std::string inputFile;
    // A generator takes its channel count and rate from the options, so both are checked here
    // before it is created.
    if (SignalGenerator::isGeneratorName(options->input))
    {
        if (options->channels > AudioFileInput::maxChannels)
            return fail(std::to_string(options->channels) + " channels; at most 16 are supported", 2);
        if (!OfflineRenderer::isSupportedRate(options->sample_rate))
            return fail(OfflineRenderer::unsupportedRateMessage(options->sample_rate), 2);
        input = SignalGenerator::create(options->input, options->sample_rate, options->channels,
                                        options->seconds, error);
        if (input == nullptr)
            return fail(error, 2);
    }
    else
    {
        // Only a file input's path is kept, so that it can be passed on to the output as a named
        // file.
        inputFile = options->input;
        input = AudioFileInput::open(inputFile, error);
        if (input == nullptr)
            return fail(error);
    }

    // Checked before the output exists: a header's rate may be anything, infinity included.
    if (!OfflineRenderer::isSupportedRate(input->sampleRate()))
        return fail(OfflineRenderer::unsupportedRateMessage(input->sampleRate()));
    // Each entry pairs a path with its role label; a generated input adds no entry.
    std::vector<FloatWavOutput::KeptFile> kept;
    if (!inputFile.empty())
        kept.push_back({inputFile, "input"});
    if (!options->preset.empty())
        kept.push_back({options->preset, "preset"});
    // The output's rate and channel layout come from the input, whichever kind it is.
    auto output = FloatWavOutput::create(options->output, kept, input->sampleRate(),
                                         input->channelOrder().layout(), error);
    if (output == nullptr)
        return fail(error);
    const auto rendered = OfflineRenderer::render(*input, *options, *output, error);
    // Commit runs only after a successful render; either failure leaves its reason in error and
    // exits with 1.
    if (!rendered || !output->commit(error))
        return fail(error);

    // Layout names are printed only when there are more than two channels.
    const int channels = input->numChannels();
    std::cout << "rendered " << options->input << " -> " << options->output << "\n"
              << "  rate " << input->sampleRate() << " Hz, " << channels << " channels"
              << (channels > 2 ? " (" + input->channelOrder().layoutNames() + ")" : "") << ", "
              << rendered->samples << " samples, block " << options->block_size << "\n"
              << "  latency " << rendered->latency << " samples ("
              << (options->raw ? "kept" : "trimmed, output time-aligned") << ")\n"
              << (options->preset.empty() ? "" : "  preset " + options->preset + "\n")
              << "  parameters: " << options->parameterSummary(rendered->parameters) << "\n"
              << "  in:  peak " << decibels(rendered->inputPeak) << " dBFS, RMS "
              << decibels(rmsOf(rendered->inputSquares, rendered->samples, channels)) << " dBFS\n"
              << "  out: peak " << decibels(rendered->outputPeak) << " dBFS, RMS "
              << decibels(rmsOf(rendered->outputSquares, rendered->samples, channels)) << " dBFS\n";
    return 0;
}
