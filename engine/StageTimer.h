// Where a frame's time goes: built into the benchmarks' copy of the engine only, compiled out of
// every other build.
#pragma once

#include <array>
#include <cstddef>

#ifdef CORVANE_STAGE_TIMING
#include <chrono>
#endif

namespace zv::corvane::v1
{

struct StageTimer
{
    static constexpr std::size_t num_stages = 6;
    static constexpr std::array<const char*, num_stages> names{
        "analysis", "cepstrum", "subs", "low band", "saturation", "mix and meters"};

#ifdef CORVANE_STAGE_TIMING
    // Seconds spent in each stage since the last clear, over every engine of the process.
    static std::array<double, num_stages>& totals() noexcept
    {
        static std::array<double, num_stages> seconds{};
        return seconds;
    }

    StageTimer() noexcept : last_(std::chrono::steady_clock::now()) {}

    void mark(std::size_t stage) noexcept
    {
        const auto now = std::chrono::steady_clock::now();
        totals()[stage] += std::chrono::duration<double>(now - last_).count();
        last_ = now;
    }

private:
    std::chrono::steady_clock::time_point last_;
#else
    void mark(std::size_t) noexcept {}
#endif
};

} // namespace zv::corvane::v1
