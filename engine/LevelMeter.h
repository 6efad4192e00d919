// An RMS and a peak measure whose readings are held for a while, as a meter shows them.
#pragma once

#include "engine/Arithmetic.h"
#include "engine/measure/Interface.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zv::corvane::v1
{

class LevelMeter
{
public:
    struct Part
    {
        std::unique_ptr<zv::audio::measure::Interface<double>> measure;
        double hold_time = 0.0;
        double elapsed = 0.0;
        double held_level = 0.0;
        double sample_rate = 0.0;
    };

    // Allocates the two measures: construction time only. Fast arithmetic sums the squares in
    // another order.
    bool prepare(std::uint32_t sample_rate, Arithmetic arithmetic = Arithmetic::exact);
    bool process(const std::vector<double>& samples) noexcept;
    void reset() noexcept;

    double rms() const noexcept { return rms_.held_level; }
    double peak() const noexcept { return peak_.held_level; }

private:
    static bool process_part_(Part& part, const BufferView<double>& view, double duration) noexcept;

    Part rms_;
    Part peak_;
};

} // namespace zv::corvane::v1
