// A test signal a bass enhancer has work to do on: bass notes from partials 2 to 8 over a weak
// fundamental, half a second each with a quick attack and a decay, the two channels mixed a
// little differently.
#pragma once

#include "tests/support/WavFiles.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zv::test
{

inline Channels bassNotes(double sampleRate, double seconds)
{
    const auto length = static_cast<std::size_t>(sampleRate * seconds);
    const double notes[] = {41.2, 55.0, 49.0, 36.7};
    const auto noteLength = static_cast<std::size_t>(sampleRate * 0.5);
    Channels channels(2, std::vector<float>(length));
    for (std::size_t i = 0; i < length; ++i)
    {
        const double f0 = notes[(i / noteLength) % std::size(notes)];
        const double t = static_cast<double>(i % noteLength) / sampleRate;
        const double envelope = std::min(1.0, t * 200.0) * std::exp(-3.0 * t);
        for (std::size_t c = 0; c < 2; ++c)
        {
            double v = 0.0;
            for (int k = 1; k <= 8; ++k)
                v += (k == 1 ? 0.03 : 0.3 / k) *
                     std::sin(2.0 * M_PI * f0 * k * t + 0.3 * k * static_cast<double>(c));
            channels[c][i] = static_cast<float>(0.5 * envelope * v);
        }
    }
    return channels;
}

} // namespace zv::test
