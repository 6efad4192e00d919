// Root-mean-square level over all channels and samples of a block.
#pragma once

#include "engine/WideLoop.h"
#include "engine/measure/Interface.h"

#include <cmath>
#include <limits>

namespace zv::audio::measure
{

// P partial sums of squares side by side over one channel: the additions need not wait on each
// other. Internal to each file that uses it, as its builds per vector unit are.
template <typename T, int P>
CORVANE_WIDE_LOOP static void partial_squares(const T* __restrict data, std::uint64_t count, T* __restrict totals) noexcept
{
    // Kept in registers, not written back through the pointer on every step.
    T sums[P];
    for (int j = 0; j < P; ++j)
        sums[j] = totals[j];
    std::uint64_t i = 0;
    for (; i + P <= count; i += P)
        for (int j = 0; j < P; ++j)
            sums[j] += data[i + j] * data[i + j];
    for (; i < count; ++i)
        sums[0] += data[i] * data[i];
    for (int j = 0; j < P; ++j)
        totals[j] = sums[j];
}

template <typename T>
class RMS final : public Interface<T>
{
public:
    // Four partial sums, or sixteen when `wide`: quicker (the sixteen chains of additions overlap)
    // but rounded in another order.
    explicit RMS(bool wide = false) : wide_(wide) {}

    bool prepare(std::uint32_t, std::uint32_t) override { return true; }
    void reset() override { level_ = 0; }

    bool process(const zv::corvane::v1::BufferView<T>& block) override
    {
        if (block.num_channels == 0 || block.num_samples == 0)
            return true;
        T sums[16] = {};
        for (std::uint32_t c = 0; c < block.num_channels; ++c)
            if (const T* data = block.channel_data[c])
            {
                if (wide_)
                    partial_squares<T, 16>(data, block.num_samples, sums);
                else
                    partial_squares<T, 4>(data, block.num_samples, sums);
            }
        if (wide_)
            for (int j = 0; j < 4; ++j)
                sums[j] = (sums[j] + sums[j + 4]) + (sums[j + 8] + sums[j + 12]);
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
    bool wide_ = false;
};

} // namespace zv::audio::measure
