// The level readings an engine publishes for the meters, in dBFS (minus infinity: silence or no
// reading yet).
#pragma once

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
    static constexpr std::size_t num_values = 102;

    std::array<LevelPair, 3> subs{};
    std::array<LevelPair, 16> saturation{};
    std::array<LevelPair, 16> original{};
    std::array<LevelPair, 16> output{};

    // The 102 values in record order, for publishing them one by one.
    float value(std::size_t i) const noexcept;
    void set_value(std::size_t i, float v) noexcept;
};

} // namespace zv::corvane::v1
