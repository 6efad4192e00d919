/*
 * Maps a flat value index onto the snapshot's level pairs in the order subs, saturation, original,
 * output. Even indices select RMS and odd ones peak.
 */
#include "LevelSnapshot.h"

namespace zv::corvane::v1
{
namespace
{
template <typename Snapshot>
auto& pair_at(Snapshot& s, std::size_t pair) noexcept
{
    if (pair < 3)
        return s.subs[pair];
    pair -= 3;
    if (pair < max_channels)
        return s.saturation[pair];
    pair -= max_channels;
    if (pair < max_channels)
        return s.original[pair];
    return s.output[(pair - max_channels) % max_channels];
}
} // namespace

float LevelSnapshot::value(std::size_t i) const noexcept
{
    // Example: i = 7 is pair 3, the first saturation pair, and being odd it is its peak. Indices
    // wrap modulo num_values.
    const auto& p = pair_at(*this, (i % num_values) / 2);
    return i % 2 == 0 ? p.rms : p.peak;
}

void LevelSnapshot::set_value(std::size_t i, float v) noexcept
{
    auto& p = pair_at(*this, (i % num_values) / 2);
    (i % 2 == 0 ? p.rms : p.peak) = v;
}

} // namespace zv::corvane::v1
