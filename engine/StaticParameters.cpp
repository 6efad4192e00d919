/*
 * Compares two engine build records field by field, so that any difference asks for a new engine.
 */
#include "StaticParameters.h"

namespace zv::corvane::v1
{

bool operator==(const StaticParameters& a, const StaticParameters& b) noexcept
{
    // When only one record has an LFE channel, has_lfe already makes them unequal below. When
    // neither has one, lfe_channel is ignored.
    if (a.has_lfe && b.has_lfe && a.lfe_channel != b.lfe_channel)
        return false;

    return a.sample_rate == b.sample_rate && a.num_channels == b.num_channels
           && a.has_lfe == b.has_lfe && a.peak_max_frequency == b.peak_max_frequency
           && a.peak_threshold == b.peak_threshold
           && a.cepstrum_max_frequency == b.cepstrum_max_frequency
           && a.weight_start_frequency == b.weight_start_frequency
           && a.weight_end_frequency == b.weight_end_frequency
           && a.weight_start_gain == b.weight_start_gain
           && a.weight_end_gain == b.weight_end_gain;
}

bool operator!=(const StaticParameters& a, const StaticParameters& b) noexcept
{
    return !(a == b);
}

} // namespace zv::corvane::v1
