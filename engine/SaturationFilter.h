// The four-stage filter chain after the saturator: a low-pass that glides to new settings across
// a frame, a high-pass, a high shelf and a low shelf.
#pragma once

#include "Biquad.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zv::corvane::v1
{

struct SaturationFilter
{
    Biquad lowpass_current;
    Biquad lowpass_target;
    Biquad highpass;
    Biquad high_shelf;
    Biquad low_shelf;
    std::uint32_t sample_rate = 0;
    std::vector<std::array<BiquadState, 4>> stage_states;
    std::array<double, 10> design_values{};

    void prepare(std::uint32_t rate, std::uint32_t channels);

    // Low-pass f, Q; high-pass f, Q; high shelf f, Q, dB; low shelf f, Q, dB, all finite, the
    // low-pass within (0, rate / 2]. Without snap the
    // new low-pass is reached over the next frame. A refused value leaves design_values as they
    // were (stages designed before it keep their new coefficients), so the next call tries again.
    bool design(const std::array<double, 10>& v, bool snap) noexcept;
    void reset() noexcept;
};

} // namespace zv::corvane::v1
