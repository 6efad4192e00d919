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

    void advance() noexcept { current = target; }
};

} // namespace zv::corvane::v1
