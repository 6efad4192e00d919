// Root-mean-square level over all channels and samples of a block.
#pragma once

#include "engine/measure/Interface.h"

#include <cmath>
#include <limits>

namespace zv::audio::measure
{

template <typename T>
class RMS final : public Interface<T>
{
public:
    bool prepare(std::uint32_t, std::uint32_t) override { return true; }
    void reset() override { level_ = 0; }

    bool process(const zv::corvane::v1::BufferView<T>& block) override
    {
        if (block.num_channels == 0 || block.num_samples == 0)
            return true;
        // Four partial sums side by side: the additions need not wait on each other.
        T sums[4] = {0, 0, 0, 0};
        const std::uint64_t samples = block.num_samples;
        for (std::uint32_t c = 0; c < block.num_channels; ++c)
            if (const T* data = block.channel_data[c])
            {
                std::uint64_t i = 0;
                for (; i + 4 <= samples; i += 4)
                    for (int j = 0; j < 4; ++j)
                        sums[j] += data[i + j] * data[i + j];
                for (; i < samples; ++i)
                    sums[0] += data[i] * data[i];
            }
        const T sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);
        const auto count = static_cast<std::uint32_t>(block.num_channels * block.num_samples);
        const T root = std::sqrt(sum / static_cast<T>(count));
        level_ = root > 0 ? 20 * std::log10(root) : -std::numeric_limits<T>::infinity();
        return true;
    }

    T level() const override { return level_; }
    T floor_level() const override { return -std::numeric_limits<T>::infinity(); }

private:
    T level_ = 0;
};

} // namespace zv::audio::measure
