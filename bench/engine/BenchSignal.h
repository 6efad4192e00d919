// What the engine benchmarks feed it: bass notes of partials 2 to 10 with a weak or missing
// fundamental, as a mix's low end gives it, and settings with every path audible.
#pragma once

#include "core/EngineParameterMapping.h"
#include "core/ParameterTable.h"
#include "engine/SubEngine.h"

#include <cmath>
#include <memory>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace zv::bench
{

inline std::vector<float> bassNotes(int rate, double seconds)
{
    static const double notes[] = {41.20, 41.20, 49.00, 55.00, 41.20, 73.42, 65.41, 55.00};
    std::vector<float> out(static_cast<std::size_t>(rate * seconds));
    const std::size_t perNote = static_cast<std::size_t>(0.25 * rate);
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const std::size_t note = i / perNote;
        const double f = notes[note % 8];
        const double t = double(i - note * perNote) / rate;
        double v = note % 4 == 3 ? 0.0 : 0.05 * std::sin(2 * M_PI * f * t);
        for (int k = 2; k <= 10; ++k)
            v += std::sin(2 * M_PI * f * k * t) / k;
        out[i] = static_cast<float>(0.3 * std::min(1.0, t / 0.004) * std::exp(-t / 0.3) * v);
    }
    return out;
}

inline corvane::v1::DynamicParameters musicalSettings(int channels)
{
    namespace product = xq::corvane::v1;
    auto values = product::defaultParameterValues();
    values[product::subGainA] = values[product::subGainB] = values[product::subGainC] = -6.0f;
    values[product::subDriveA] = values[product::subDriveB] = values[product::subDriveC] = 30.0f;
    values[product::satGain] = -6.0f;
    values[product::satDrive] = 40.0f;
    values[product::satColor] = 50.0f;
    return product::makeDynamicParameters(values, channels, false);
}

// An engine as the plug-in builds it for `channels` channels (from three on, the LFE at index 3 as
// in 5.1).
inline std::unique_ptr<corvane::v1::SubEngine> makeEngine(int rate, int channels)
{
    corvane::v1::StaticParameters p;
    p.sample_rate = rate;
    p.num_channels = channels;
    p.has_lfe = channels >= 3;
    p.lfe_channel = 3;
    return corvane::v1::SubEngine::construct(p);
}

// The plug-in runs the engine with flush-to-zero and denormals-are-zero on.
inline void flushDenormals()
{
#if defined(__x86_64__)
    _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
}

} // namespace zv::bench
