/*
 * Sizes and clears one channel's hop buffers, spectrum, delay line and level meters.
 */
#include "ChannelState.h"

#include <algorithm>

namespace zv::corvane::v1
{

bool ChannelState::prepare(std::uint32_t hop, std::size_t bins, std::uint32_t sample_rate, Arithmetic arithmetic)
{
    history.prepare(hop);
    overlap.prepare(hop);
    overlap_gain = 0.5;
    delay_length = 3 * hop;
    delay_line.assign(1, std::vector<double>(delay_length, 0.0));
    delay_start = 0;
    spectrum.assign(bins, {0.0, 0.0});
    original.assign(hop, 0.0);
    low_band.assign(hop, 0.0);
    // The && stops at the first meter that fails, so any meter after it is left unprepared.
    return original_meter.prepare(sample_rate, arithmetic) && output_meter.prepare(sample_rate, arithmetic)
           && saturation_meter.prepare(sample_rate, arithmetic);
}

void ChannelState::clear() noexcept
{
    history.clear();
    overlap.clear();
    // Spectrum, original, low_band and overlap_gain keep their contents; only histories, delay
    // line and meters are zeroed.
    for (auto& d : delay_line)
        std::fill(d.begin(), d.end(), 0.0);
    delay_start = 0;
    original_meter.reset();
    output_meter.reset();
    saturation_meter.reset();
}

} // namespace zv::corvane::v1
