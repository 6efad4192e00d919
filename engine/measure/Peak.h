// Peak level: the largest magnitude over all channels and samples of a block.
#pragma once

#include "engine/measure/Interface.h"

#include <cmath>
#include <limits>

namespace zv::audio::measure
{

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
        T peak = 0;
        for (std::uint32_t c = 0; c < block.num_channels; ++c)
            if (const T* data = block.channel_data[c])
                for (std::uint64_t i = 0; i < block.num_samples; ++i)
                    peak = std::max(peak, std::abs(data[i]));
        level_ = peak > 0 ? 20 * std::log10(peak) : -std::numeric_limits<T>::infinity();
        return true;
    }

    T level() const override { return level_; }
    T floor_level() const override { return -std::numeric_limits<T>::infinity(); }

private:
    T level_ = 0;
};

} // namespace zv::audio::measure
