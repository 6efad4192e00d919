#include "Biquad.h"

#include <cmath>

namespace zv::corvane::v1
{

Biquad Biquad::lowpass(double frequency, double q, double sample_rate) noexcept
{
    const double w = 2.0 * 3.14159265358979323846 * frequency / sample_rate;
    const double cos_w = std::cos(w);
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    Biquad b;
    b.b0 = (1.0 - cos_w) / (2.0 * a0);
    b.b1 = (1.0 - cos_w) / a0;
    b.b2 = b.b0;
    b.a1 = -2.0 * cos_w / a0;
    b.a2 = (1.0 - alpha) / a0;
    return b;
}

} // namespace zv::corvane::v1
