// Test signals for offline renders: "gen:sine[:HZ]", "gen:sweep", "gen:bassline", "gen:silence",
// generated a block at a time.
#pragma once

#include "render/SampleSource.h"

#include <memory>
#include <string>

namespace zv::corvane::tools
{

class SignalGenerator : public SampleSource
{
public:
    static bool isGeneratorName(const std::string& input);

    // Nothing, with a one-line message in `error`, for an unknown generator, a bad frequency or a
    // length under one sample. The rate must be one the plug-in runs at.
    static std::unique_ptr<SignalGenerator> create(const std::string& input, double sampleRate,
                                                   int channels, double seconds, std::string& error);

    int numChannels() const override { return channels; }
    double sampleRate() const override { return rate; }
    std::int64_t lengthInSamples() const override { return length; }
    const ChannelOrder& channelOrder() const override { return order; }
    bool read(juce::AudioBuffer<float>& block, int numSamples, std::string& error) override;

private:
    enum class Kind
    {
        silence,
        sine,
        sweep,
        bassline
    };

    SignalGenerator(Kind kind, double rate, int channels, std::int64_t length, double frequency);

    // Each signal is a closed form of the sample's position, so a block can start anywhere.
    double sampleAt(std::int64_t i) const;
    // Harmonic bass notes whose fundamental is weak or missing: what the subs are made for.
    double bassline(std::int64_t i) const;
    double sweep(std::int64_t i) const;

    Kind kind;
    double rate;
    int channels;
    std::int64_t length;
    double frequency;
    ChannelOrder order;
    std::int64_t position = 0;
};

} // namespace zv::corvane::tools
