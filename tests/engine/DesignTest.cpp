// The filter designs, checked by their responses at DC and at Nyquist.
#include "engine/Biquad.h"
#include "engine/SaturationFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zv::corvane::v1;

namespace
{
// H(z) at z = 1 (DC) and z = -1 (Nyquist).
double dcGain(const Biquad& b) { return (b.b0 + b.b1 + b.b2) / (1.0 + b.a1 + b.a2); }
double nyquistGain(const Biquad& b) { return (b.b0 - b.b1 + b.b2) / (1.0 - b.a1 + b.a2); }
double db(double gain) { return 20.0 * std::log10(std::abs(gain)); }
} // namespace

TEST(Design, CookbookResponses)
{
    const double rate = 48000.0;
    const Biquad lp = Biquad::lowpass(300.0, 0.8, rate);
    EXPECT_NEAR(dcGain(lp), 1.0, 1e-12);
    EXPECT_NEAR(nyquistGain(lp), 0.0, 1e-12);

    const Biquad hp = Biquad::highpass(94.0, 0.8, rate);
    EXPECT_NEAR(dcGain(hp), 0.0, 1e-12);
    EXPECT_NEAR(nyquistGain(hp), 1.0, 1e-12);

    const Biquad high = Biquad::high_shelf(342.0, 0.35, -20.0, rate);
    EXPECT_NEAR(db(dcGain(high)), 0.0, 1e-9);
    EXPECT_NEAR(db(nyquistGain(high)), -20.0, 1e-9);

    const Biquad low = Biquad::low_shelf(342.0, 0.35, 12.0, rate);
    EXPECT_NEAR(db(dcGain(low)), 12.0, 1e-9);
    EXPECT_NEAR(db(nyquistGain(low)), 0.0, 1e-9);

    // The transposed direct form settles on the DC gain.
    BiquadState state;
    double y = 0.0;
    for (int i = 0; i < 20000; ++i)
        y = low.process(state, 1.0);
    EXPECT_NEAR(y, std::pow(10.0, 12.0 / 20.0), 1e-9);
}

TEST(Design, SaturationFilterRefusesAndRetries)
{
    SaturationFilter filter;
    filter.prepare(48000, 2);
    const std::array<double, 10> good{300, 0.8, 94, 0.8, 342, 0.35, -20, 342, 0.35, 12};
    ASSERT_TRUE(filter.design(good, true));
    EXPECT_EQ(filter.design_values, good);
    EXPECT_EQ(filter.lowpass_current.b0, filter.lowpass_target.b0);

    // Without snap the low-pass is only a target; identical values change nothing.
    std::array<double, 10> moved = good;
    moved[0] = 500;
    ASSERT_TRUE(filter.design(moved, false));
    EXPECT_NE(filter.lowpass_current.b0, filter.lowpass_target.b0);
    filter.highpass.b0 = 42.0;
    ASSERT_TRUE(filter.design(moved, false));
    EXPECT_EQ(filter.highpass.b0, 42.0);

    const struct
    {
        std::size_t index;
        double value;
    } refusals[] = {{1, 0.0}, {2, 24001.0}, {3, -1.0}, {4, 0.0}, {5, 0.0}, {7, 25000.0}, {8, 0.0},
                    // A NaN low-pass frequency used to design NaN coefficients.
                    {0, std::nan("")}, {0, 0.0}, {0, 24001.0}, {1, std::nan("")},
                    {6, std::numeric_limits<double>::infinity()}, {9, std::nan("")}};
    for (const auto& r : refusals)
    {
        std::array<double, 10> bad = moved;
        bad[r.index] = r.value;
        EXPECT_FALSE(filter.design(bad, false)) << r.index;
        EXPECT_EQ(filter.design_values, moved) << r.index;
    }
    // A refused design is tried again (and fails again) with the same values.
    std::array<double, 10> bad = moved;
    bad[2] = 30000.0;
    filter.highpass.b0 = 42.0;
    EXPECT_FALSE(filter.design(bad, false));
    EXPECT_FALSE(filter.design(bad, false));
    SaturationFilter silent;
    EXPECT_FALSE(silent.design(good, true)) << "no sample rate";
}
