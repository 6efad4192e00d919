// Bass notes with a few partials on every channel, the LFE channel too: the processor's meters
// move as they do in a session.
#pragma once

#include "core/CorvaneProcessor.h"

#include <cmath>

namespace zv::test
{

inline void playBass(zv::xq::corvane::v1::CorvaneProcessor& plugin, int channels, double seconds)
{
    constexpr double rate = 48000.0;
    constexpr int block = 480;
    juce::AudioBuffer<float> buffer(channels, block);
    juce::MidiBuffer midi;
    const int blocks = static_cast<int>(seconds * rate) / block;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < block; ++i)
        {
            const double t = (b * block + i) / rate;
            double v = 0.0;
            for (int k = 1; k <= 6; ++k)
                v += (0.35 / k) * std::sin(2.0 * juce::MathConstants<double>::pi * 55.0 * k * t);
            for (int c = 0; c < channels; ++c)
                buffer.setSample(c, i, static_cast<float>(v * (1.0 - 0.08 * c)));
        }
        plugin.processBlock(buffer, midi);
    }
}

} // namespace zv::test
