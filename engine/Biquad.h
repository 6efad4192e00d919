// A second-order section in transposed direct form II, and the Audio EQ Cookbook designs.
#pragma once

namespace zv::corvane::v1
{

struct BiquadState
{
    double s1 = 0.0;
    double s2 = 0.0;
};

struct Biquad
{
    // a0 normalised to 1; the default passes the input through.
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;

    double process(BiquadState& s, double x) const noexcept
    {
        const double out = b0 * x + s.s1;
        s.s1 = s.s2 + b1 * x - a1 * out;
        s.s2 = b2 * x - a2 * out;
        return out;
    }

    // The callers check that q > 0 and the rate is not 0.
    static Biquad lowpass(double frequency, double q, double sample_rate) noexcept;
    // Second-order high-pass by the bilinear transform with prewarping.
    static Biquad highpass(double frequency, double q, double sample_rate) noexcept;
    static Biquad high_shelf(double frequency, double q, double gain_db, double sample_rate) noexcept;
    static Biquad low_shelf(double frequency, double q, double gain_db, double sample_rate) noexcept;
};

} // namespace zv::corvane::v1
