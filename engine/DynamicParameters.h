// The per-block settings of an engine, derived from the plug-in's parameters.
#pragma once

#include "BufferView.h"

#include <array>
#include <cstdint>

namespace zv::corvane::v1
{

struct DynamicParameters
{
    // Fills every one of the max_channels entries with 1, so each channel starts at full weight.
    static constexpr std::array<float, max_channels> ones() noexcept
    {
        std::array<float, max_channels> all{};
        for (auto& weight : all)
            weight = 1.0f;
        return all;
    }

    std::array<float, max_channels> channel_weight = ones();
    float lowest_frequency = 10.0f;
    // Three ascending crossovers, the same starting values CandidatePicker holds for its own
    // crossover.
    std::array<float, 3> crossover_frequency{36.0f, 72.0f, 114.0f};
    float loudness_amount = 0.7f;
    // Arrays of three hold one value per sub, indices 0 to 2.
    std::array<float, 3> body{0.0f, 0.0f, 0.0f};
    std::array<float, 3> dynamics_mix{1.0f, 1.0f, 1.0f};
    std::array<float, 3> dynamics_floor{0.1f, 0.1f, 0.1f};
    std::array<float, 3> dynamics_ceiling{0.85f, 0.825f, 0.8f};
    std::array<float, 3> dynamics_ratio{1.4f, 1.6f, 1.9f};
    std::int32_t dry_cut_multiple = 4;
    float weighting_cutoff = 100.0f;
    float weighting_slope = 1.85f;
    float weighting_offset = 0.065f;
    float sat_input_gain_db = 0.0f;
    float sat_split_frequency = 80.0f;
    float sat_split_q = 0.7f;
    float sat_color = 0.0f;
    float sat_knee_positive = 0.2f;
    float sat_knee_negative = 0.1f;
    float sat_makeup_db = 0.0f;
    // Low-pass f, Q; high-pass f, Q; high shelf f, Q, dB; low shelf f, Q, dB.
    std::array<float, 10> sat_filter{300.0f, 0.8f, 60.0f, 0.8f, 300.0f,
                                     0.35f, -20.0f, 300.0f, 0.35f, 12.0f};
    float output_gain_db = 0.0f;
    // Subs and saturation start at -100 dB, while original, LFE and output gains start at 0 dB.
    std::array<float, 3> sub_gain_db{-100.0f, -100.0f, -100.0f};
    float original_gain_db = 0.0f;
    float lfe_gain_db = 0.0f;
    float sat_gain_db = -100.0f;
    float sat_drive = 0.0f;
    std::array<float, 3> sub_drive{0.0f, 0.0f, 0.0f};
    std::array<float, 3> attack{0.0f, 0.0f, 0.0f};
    std::array<bool, 3> sub_mute{false, false, false};
    bool sat_mute = false;
    bool dry_mute = false;
    bool lfe_mute = false;
    // Defaults of 10 Hz at Q 0.5 for the envelope and 90, 160 and 320 Hz at Q 2.4 for the sub
    // low-passes, unlike the 12 Hz/0.7 and 300 Hz/2.0 that a ContiguousChirp gets from setup.
    std::array<float, 3> envelope_frequency{10.0f, 10.0f, 10.0f};
    std::array<float, 3> envelope_q{0.5f, 0.5f, 0.5f};
    std::array<float, 3> sub_lowpass_frequency{90.0f, 160.0f, 320.0f};
    std::array<float, 3> sub_lowpass_q{2.4f, 2.4f, 2.4f};
};

} // namespace zv::corvane::v1
