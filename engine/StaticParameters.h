// How an engine is built. Any difference between two records means a new engine.
#pragma once

#include <cstdint>

namespace zv::corvane::v1
{

struct StaticParameters
{
    std::int32_t sample_rate = 0;
    std::int32_t num_channels = 0;
    bool has_lfe = false;
    std::int32_t lfe_channel = 0;
    std::int32_t peak_max_frequency = 400;
    float peak_threshold = 0.01f;
    std::int32_t cepstrum_max_frequency = 1800;
    float weight_start_frequency = 120.0f;
    float weight_end_frequency = 300.0f;
    float weight_start_gain = 1.0f;
    float weight_end_gain = 0.04f;
};

// lfe_channel only counts when both records carry an LFE channel; floats compare plainly, so a
// NaN field makes every comparison ask for a rebuild.
bool operator==(const StaticParameters& a, const StaticParameters& b) noexcept;
bool operator!=(const StaticParameters& a, const StaticParameters& b) noexcept;

} // namespace zv::corvane::v1
