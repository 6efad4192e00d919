/*
 * Holds three hop-length buffers; rotate turns the oldest into newest() by moving storage only, so
 * its old samples remain until overwritten.
 */
#include "FrameStore.h"

#include <algorithm>

namespace zv::corvane::v1
{

void FrameStore::prepare(std::uint32_t hop)
{
    frame_length = hop;
    frames_per_window = 4;
    window_length = std::size_t{hop} * frames_per_window;
    for (auto& f : frames)
        f.assign(hop, 0.0);
}

void FrameStore::clear() noexcept
{
    for (auto& f : frames)
        std::fill(f.begin(), f.end(), 0.0);
}

void FrameStore::rotate() noexcept
{
    std::rotate(frames.begin(), frames.begin() + 1, frames.end());
}

} // namespace zv::corvane::v1
