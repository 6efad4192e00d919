/*
 * Designs coefficient sets for Biquad::process. Each design turns a frequency, a Q and, for
 * shelves, a gain in decibels into five coefficients with a0 divided out. The high-pass uses the
 * prewarped tangent k, and the others use w = 2π f / rate.
 */
#include "Biquad.h"

#include <cmath>

namespace zv::corvane::v1
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Divides by a0 so process can leave out the leading term; a0 is dropped, being 1 after the
// division.
Biquad normalised(double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    Biquad b;
    b.b0 = b0 / a0;
    b.b1 = b1 / a0;
    b.b2 = b2 / a0;
    b.a1 = a1 / a0;
    b.a2 = a2 / a0;
    return b;
}
} // namespace

Biquad Biquad::lowpass(double frequency, double q, double sample_rate) noexcept
{
    // At f = rate / 4 and q = 0.5: cos w = 0, alpha = 1, a0 = 2, so b0 = b2 = 0.25, b1 = 0.5 and
    // a1 = a2 = 0.
    const double w = 2.0 * pi * frequency / sample_rate;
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

Biquad Biquad::highpass(double frequency, double q, double sample_rate) noexcept
{
    // At f = rate / 4 and q = 1: k = 1 and r = 1/3, giving b = 1/3, −2/3, 1/3, a1 = 0 and a2 =
    // 1/3.
    const double k = std::tan(pi * frequency / sample_rate);
    const double r = 1.0 / (1.0 + k / q + k * k);
    Biquad b;
    b.b0 = r;
    b.b1 = -2.0 * r;
    b.b2 = r;
    b.a1 = 2.0 * r * (k * k - 1.0);
    b.a2 = r * (1.0 - k / q + k * k);
    return b;
}

Biquad Biquad::high_shelf(double frequency, double q, double gain_db, double sample_rate) noexcept
{
    // Dividing by 40 makes a the square root of the linear gain: 12 dB gives a ≈ 1.995. At 0 dB, a
    // = 1 and numerator equals denominator, so the input passes unchanged.
    const double a = std::pow(10.0, gain_db / 40.0);
    const double w = 2.0 * pi * frequency / sample_rate;
    const double cos_w = std::cos(w);
    const double two_sqrt_a_alpha = 2.0 * std::sqrt(a) * std::sin(w) / (2.0 * q);
    return normalised(a * ((a + 1.0) + (a - 1.0) * cos_w + two_sqrt_a_alpha),
                      -2.0 * a * ((a - 1.0) + (a + 1.0) * cos_w),
                      a * ((a + 1.0) + (a - 1.0) * cos_w - two_sqrt_a_alpha),
                      (a + 1.0) - (a - 1.0) * cos_w + two_sqrt_a_alpha,
                      2.0 * ((a - 1.0) - (a + 1.0) * cos_w),
                      (a + 1.0) - (a - 1.0) * cos_w - two_sqrt_a_alpha);
}

Biquad Biquad::low_shelf(double frequency, double q, double gain_db, double sample_rate) noexcept
{
    // Mirrors high_shelf with the (a − 1) signs swapped; at 0 dB it also passes the input
    // unchanged.
    const double a = std::pow(10.0, gain_db / 40.0);
    const double w = 2.0 * pi * frequency / sample_rate;
    const double cos_w = std::cos(w);
    const double two_sqrt_a_alpha = 2.0 * std::sqrt(a) * std::sin(w) / (2.0 * q);
    return normalised(a * ((a + 1.0) - (a - 1.0) * cos_w + two_sqrt_a_alpha),
                      2.0 * a * ((a - 1.0) - (a + 1.0) * cos_w),
                      a * ((a + 1.0) - (a - 1.0) * cos_w - two_sqrt_a_alpha),
                      (a + 1.0) + (a - 1.0) * cos_w + two_sqrt_a_alpha,
                      -2.0 * ((a - 1.0) + (a + 1.0) * cos_w),
                      (a + 1.0) + (a - 1.0) * cos_w - two_sqrt_a_alpha);
}

} // namespace zv::corvane::v1
