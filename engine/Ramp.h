// A value that moves linearly from current to target across one run of samples.
#pragma once

namespace zv::corvane::v1
{

struct Ramp
{
    double current = 0.0;
    double target = 0.0;

    // Element i of a run of `length` values.
    double at(double i, double length) const noexcept
    {
        return current + i * (target - current) / length;
    }

    // Per-element increment over a run whose length is a power of two. Scaling by such a length
    // is exact, so current + i * increment(1 / length) equals at(i, length) to the bit, without
    // a division per element.
    double increment(double inverse_length) const noexcept { return (target - current) * inverse_length; }

    void advance() noexcept { current = target; }
};

} // namespace zv::corvane::v1
