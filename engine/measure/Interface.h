// A level measure: one block of samples in, one level in dB out.
#pragma once

#include "engine/BufferView.h"

#include <cstdint>

namespace zv::audio::measure
{

template <typename T>
class Interface
{
public:
    virtual ~Interface() = default;
    virtual bool prepare(std::uint32_t sample_rate, std::uint32_t num_channels) = 0;
    virtual void reset() = 0;
    // A block with no channels or no samples leaves the level as it was.
    virtual bool process(const zv::corvane::v1::BufferView<T>& block) = 0;
    virtual T level() const = 0;
    virtual T floor_level() const = 0;
};

} // namespace zv::audio::measure
