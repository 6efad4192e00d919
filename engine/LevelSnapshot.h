// The level readings an engine publishes for the meters, in dBFS (minus infinity: silence or no
// reading yet).
#pragma once

#include "BufferView.h"

#include <array>
#include <cstddef>
#include <limits>

namespace zv::corvane::v1
{

struct LevelPair
{
    float rms = -std::numeric_limits<float>::infinity();
    float peak = -std::numeric_limits<float>::infinity();
};

struct LevelSnapshot
{
    static constexpr std::size_t num_values = 2 * (3 + 3 * std::size_t{max_channels});

    std::array<LevelPair, 3> subs{};
    std::array<LevelPair, max_channels> saturation{};
    std::array<LevelPair, max_channels> original{};
    std::array<LevelPair, max_channels> output{};

    // The 102 values in record order, for publishing them one by one.
    float value(std::size_t i) const noexcept;
    void set_value(std::size_t i, float v) noexcept;
};

} // namespace zv::corvane::v1
