// A non-owning view of up to 16 channel buffers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zv::corvane::v1
{

constexpr std::uint32_t max_channels = 16;

template <typename T>
struct BufferView
{
    // A null entry is a channel that reads as silence and is not written.
    std::array<T*, max_channels> channel_data{};
    std::uint32_t num_channels = 0;
    std::uint64_t num_samples = 0;

    void advance(std::uint64_t k) noexcept
    {
        for (std::uint32_t c = 0; c < num_channels && c < max_channels; ++c)
            if (channel_data[c] != nullptr)
                channel_data[c] += k;
        num_samples -= k;
    }
};

} // namespace zv::corvane::v1
