// Test signals for offline renders: "gen:sine[:HZ]", "gen:sweep", "gen:bassline", "gen:silence".
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <string>

namespace zv::corvane::tools
{

class SignalGenerator
{
public:
    static bool isGeneratorName(const std::string& input);

    // Nothing, with a one-line message in `error`, for an unknown generator or a bad frequency.
    static std::optional<juce::AudioBuffer<float>> generate(const std::string& input, double sampleRate,
                                                            int channels, double seconds,
                                                            std::string& error);

    // Harmonic bass notes whose fundamental is weak or missing: what the subs are made for.
    static void bassline(juce::AudioBuffer<float>& buffer, double sampleRate);
    static void sine(juce::AudioBuffer<float>& buffer, double sampleRate, double frequency);
    static void sweep(juce::AudioBuffer<float>& buffer, double sampleRate);
};

} // namespace zv::corvane::tools
