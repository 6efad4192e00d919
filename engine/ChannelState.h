// What the engine keeps for one channel across frames.
#pragma once

#include "Arithmetic.h"
#include "FrameStore.h"
#include "LevelMeter.h"
#include "RealFft.h"

#include <complex>
#include <cstdint>
#include <vector>

namespace zv::corvane::v1
{

struct ChannelState
{
    // One buffer of 3 x hop samples: the original signal waits here to line up with the subs.
    std::vector<std::vector<double>> delay_line;
    std::uint32_t delay_length = 0;
    // Where the oldest hop of the delay line starts: the line is a ring, so that a frame moves
    // one hop in and one out instead of shifting the whole line.
    std::uint32_t delay_start = 0;
    FrameStore history;
    FrameStore overlap;
    double overlap_gain = 0.5;
    SpectrumBuffer spectrum;
    std::vector<double> original;
    std::vector<double> low_band;
    LevelMeter original_meter;
    LevelMeter output_meter;
    LevelMeter saturation_meter;

    // False when a meter cannot be prepared.
    bool prepare(std::uint32_t hop, std::size_t bins, std::uint32_t sample_rate,
                 Arithmetic arithmetic = Arithmetic::exact);
    void clear() noexcept;
};

} // namespace zv::corvane::v1
