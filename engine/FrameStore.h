// Three hops of one channel kept across frames, the oldest first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zv::corvane::v1
{

struct FrameStore
{
    std::uint32_t frame_length = 0;
    std::uint32_t frames_per_window = 4;
    std::array<std::vector<double>, 3> frames;
    std::size_t window_length = 0;

    void prepare(std::uint32_t hop);
    void clear() noexcept;
    // The oldest frame's storage becomes the newest; no sample is copied.
    void rotate() noexcept;
    std::vector<double>& newest() noexcept { return frames[2]; }
};

} // namespace zv::corvane::v1
