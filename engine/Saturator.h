// The saturation stage of the low band: input gain, a level envelope that shifts the curve's
// working point, the saturating curve and make-up gain.
#pragma once

#include "Arithmetic.h"
#include "BufferView.h"
#include "Biquad.h"
#include "Ramp.h"

#include <cstdint>
#include <vector>

namespace zv::corvane::v1
{

struct Saturator
{
    struct Design
    {
        double frequency = 0.0;
        double q = 0.0;
    };

    std::uint32_t sample_rate = 0;
    std::uint32_t num_channels = 0;
    std::uint32_t num_samples = 0;
    Ramp input_gain{1.0, 1.0};
    Ramp makeup_gain{1.0, 1.0};
    Design envelope_design;
    Biquad envelope_filter;
    std::vector<BiquadState> envelope_state;
    double knee_positive = 0.1;
    double knee_negative = 0.7;
    std::vector<double> envelope;
    BufferView<double> envelope_view;
    double color = 0.0;
    // The curve's hyperbolic tangents of one channel's hop, taken in bulk.
    std::vector<double> curve_scratch;
    // Up to eight channels' hops interleaved sample by sample, and their tanh, for the wide lanes.
    std::vector<double> lane_samples;
    std::vector<double> lane_tanh;
    Arithmetic arithmetic = Arithmetic::exact;

    void prepare(std::uint32_t rate, std::uint32_t channels, std::uint32_t hop);
    // Redesigns the envelope low-pass only when frequency or Q changed; false (nothing changed)
    // for a Q that is not above 0 or a rate of 0.
    bool design_envelope(double frequency, double q) noexcept;
    void reset() noexcept;
};

} // namespace zv::corvane::v1
