/*
 * Sizes and clears the saturator's per-channel state. prepare allocates the envelope filter
 * states, one hop of envelope samples per channel behind envelope_view, and the scratch and lane
 * buffers the saturation pass uses. design_envelope builds the level-envelope low-pass, and reset
 * advances both gain ramps and zeroes the envelope states.
 */
#include "Saturator.h"

#include <algorithm>

namespace zv::corvane::v1
{

void Saturator::prepare(std::uint32_t rate, std::uint32_t channels, std::uint32_t hop)
{
    sample_rate = rate;
    num_channels = channels;
    num_samples = hop;
    envelope_state.assign(channels, BiquadState{});
    envelope.assign(std::size_t{channels} * hop, 0.0);
    envelope_view = {};
    // The view holds at most max_channels pointers, so any channel past that gets storage but no
    // view entry.
    envelope_view.num_channels = std::min(channels, max_channels);
    envelope_view.num_samples = hop;
    for (std::uint32_t c = 0; c < envelope_view.num_channels; ++c)
        envelope_view.channel_data[c] = envelope.data() + std::size_t{c} * hop;
    color = 0.0;
    curve_scratch.assign(hop, 0.0);
    // Wide lanes pay off from three channels on.
    const std::size_t lanes = channels > 2 ? 8 : 0;
    lane_samples.assign(lanes * hop, 0.0);
    lane_tanh.assign(lanes * hop, 0.0);
    input_gain = {1.0, 1.0};
    makeup_gain = {1.0, 1.0};
    knee_positive = 0.1;
    knee_negative = 0.7;
}

bool Saturator::design_envelope(double frequency, double q) noexcept
{
    // Exact equality with the stored design returns early, so a call every frame redesigns only on
    // a change.
    if (frequency == envelope_design.frequency && q == envelope_design.q)
        return true;
    if (!(q > 0.0) || sample_rate == 0)
        return false;
    envelope_filter = Biquad::lowpass(frequency, q, sample_rate);
    envelope_design = {frequency, q};
    return true;
}

void Saturator::reset() noexcept
{
    input_gain.advance();
    makeup_gain.advance();
    std::fill(envelope_state.begin(), envelope_state.end(), BiquadState{});
}

} // namespace zv::corvane::v1
