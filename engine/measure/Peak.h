// Peak level: the largest magnitude over all channels and samples of a block.
#pragma once

#include "engine/WideLoop.h"
#include "engine/measure/Interface.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zv::audio::measure
{

// Four running maxima side by side over one channel; the largest of them is the same whatever the
// order. Internal to each file that uses it, as its builds per vector unit are.
template <typename T>
CORVANE_WIDE_LOOP static void running_peaks(const T* __restrict data, std::uint64_t count, T* __restrict maxima) noexcept
{
    // Sixteen maxima in registers, so that the comparisons need not wait on each other; a maximum
    // is the same however the values are grouped.
    T peak[16];
    for (int j = 0; j < 16; ++j)
        peak[j] = maxima[j % 4];
    std::uint64_t i = 0;
    for (; i + 16 <= count; i += 16)
        for (int j = 0; j < 16; ++j)
            peak[j] = std::max(peak[j], std::abs(data[i + j]));
    for (; i < count; ++i)
        peak[0] = std::max(peak[0], std::abs(data[i]));
    for (int j = 0; j < 4; ++j)
        maxima[j] = std::max(std::max(peak[j], peak[j + 4]), std::max(peak[j + 8], peak[j + 12]));
}

template <typename T>
class Peak final : public Interface<T>
{
public:
    bool prepare(std::uint32_t, std::uint32_t) override { return true; }
    void reset() override { level_ = 0; }

    bool process(const zv::corvane::v1::BufferView<T>& block) override
    {
        if (block.num_channels == 0 || block.num_samples == 0)
            return true;
        T peak[4] = {0, 0, 0, 0};
        for (std::uint32_t c = 0; c < block.num_channels; ++c)
            if (const T* data = block.channel_data[c])
                running_peaks(data, block.num_samples, peak);
        const T largest = std::max(std::max(peak[0], peak[1]), std::max(peak[2], peak[3]));
        level_ = largest > 0 ? 20 * std::log10(largest) : -std::numeric_limits<T>::infinity();
        return true;
    }

    T level() const override { return level_; }
    T floor_level() const override { return -std::numeric_limits<T>::infinity(); }

private:
    T level_ = 0;
};

} // namespace zv::audio::measure
