/*
 * Turns ten settings into coefficients for the four biquad stages after the saturator, and keeps
 * four stage states per channel. prepare must come first, because design refuses a rate of 0. The
 * low-pass has a current and a target set of coefficients, which reset and a snapped design make
 * equal.
 */
#include "SaturationFilter.h"

#include <algorithm>
#include <cmath>

namespace zv::corvane::v1
{

void SaturationFilter::prepare(std::uint32_t rate, std::uint32_t channels)
{
    sample_rate = rate;
    stage_states.assign(channels, {});
}

bool SaturationFilter::design(const std::array<double, 10>& v, bool snap) noexcept
{
    // Unchanged values skip the redesign, so a call every frame costs nothing; snap always
    // rebuilds.
    if (!snap && v == design_values)
        return true;

    // A value that is not finite would leave NaN coefficients, and every later sample NaN.
    for (const double value : v)
        if (!std::isfinite(value))
            return false;

    const double rate = sample_rate;
    const double half_rate = rate / 2.0;
    if (sample_rate == 0 || !(v[0] > 0.0 && v[0] <= half_rate) || v[1] <= 0.0)
        return false;
    lowpass_target = Biquad::lowpass(v[0], v[1], rate);

    if (v[2] > half_rate || v[3] <= 0.0)
        return false;
    highpass = Biquad::highpass(v[2], v[3], rate);

    if (!(v[4] > 0.0 && v[4] <= half_rate && v[5] > 0.0))
        return false;
    high_shelf = Biquad::high_shelf(v[4], v[5], v[6], rate);

    if (!(v[7] > 0.0 && v[7] <= half_rate && v[8] > 0.0))
        return false;
    low_shelf = Biquad::low_shelf(v[7], v[8], v[9], rate);

    // Without snap, lowpass_current stays as it was, and the saturation pass moves it toward the
    // target over the next hop.
    if (snap)
        lowpass_current = lowpass_target;
    design_values = v;
    return true;
}

void SaturationFilter::reset() noexcept
{
    for (auto& states : stage_states)
        states.fill(BiquadState{});
    lowpass_current = lowpass_target;
}

} // namespace zv::corvane::v1
