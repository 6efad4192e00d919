#include "engine/ContiguousChirp.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace zv::corvane::v1;

namespace
{
using Chirp = ContiguousChirp<double>;
constexpr double pi = 3.14159265358979323846;
constexpr std::uint32_t rate = 48000;
constexpr std::uint32_t hop = 1024;
const double frameAngle = 2.0 * pi * hop / rate;

// The distance of a phase from a target, modulo pi: a target and its opposite are the same.
double offTarget(double phase, double target)
{
    const double d = std::remainder(phase - target, pi);
    return std::fabs(d);
}

struct ChirpFixture : ::testing::Test
{
    Chirp chirp;
    std::vector<double> frame = std::vector<double>(hop);

    ChirpFixture() { EXPECT_TRUE(chirp.setup(rate, hop)); }

    // Filters far above the sub range, so the output is the bare sine times the envelope.
    void openFilters() { ASSERT_TRUE(chirp.design(20000.0, 0.7071, 20000.0, 0.7071)); }

    void render(double f, double theta, double amplitude)
    {
        ASSERT_TRUE(chirp.render(frame.data(), frame.size(), f, theta, amplitude));
    }

    // The phase the oscillator would reach with a linear glide to f.
    double predicted(double f) const
    {
        return (chirp.frequency() + f) * frameAngle / 2.0 + chirp.phase();
    }
};
} // namespace

TEST_F(ChirpFixture, SetupAndRefusals)
{
    EXPECT_EQ(chirp.state(), Chirp::silent);
    EXPECT_EQ(chirp.frame_length(), hop);
    EXPECT_DOUBLE_EQ(chirp.frame_angle(), frameAngle);
    EXPECT_EQ(chirp.envelope_design().frequency, 12.0);
    EXPECT_EQ(chirp.envelope_design().q, 0.7);
    EXPECT_EQ(chirp.output_design().frequency, 300.0);
    EXPECT_EQ(chirp.output_design().q, 2.0);

    Chirp unset;
    EXPECT_FALSE(unset.setup(0, hop));
    EXPECT_FALSE(unset.setup(rate, 1));
    EXPECT_FALSE(unset.render(frame.data(), frame.size(), 50.0, 0.0, 0.5));
    EXPECT_FALSE(unset.design(10.0, 0.5, 90.0, 2.4)); // no sample rate

    // A span shorter than a frame is refused and nothing moves.
    EXPECT_FALSE(chirp.render(frame.data(), hop - 1, 50.0, 0.0, 0.5));
    EXPECT_FALSE(chirp.render(nullptr, hop, 50.0, 0.0, 0.5));
    EXPECT_EQ(chirp.state(), Chirp::silent);
    EXPECT_EQ(chirp.state_frames(), 0u);
}

TEST_F(ChirpFixture, DesignIsChangeDrivenAndChecksQ)
{
    ASSERT_TRUE(chirp.design(10.0, 0.5, 90.0, 2.4));
    const Biquad expected = Biquad::lowpass(90.0, 2.4, rate);
    EXPECT_EQ(chirp.output_filter().b0, expected.b0);
    EXPECT_EQ(chirp.output_filter().a2, expected.a2);
    EXPECT_EQ(chirp.envelope_filter().a1, Biquad::lowpass(10.0, 0.5, rate).a1);
    EXPECT_EQ(chirp.output_design().frequency, 90.0);

    // Refused Qs: the stored design stays, so the same values are tried again next time. The
    // envelope filter is built before the output Q is looked at.
    EXPECT_FALSE(chirp.design(10.0, 0.0, 90.0, 2.4));
    EXPECT_FALSE(chirp.design(20.0, 0.5, 90.0, -1.0));
    EXPECT_EQ(chirp.envelope_filter().a1, Biquad::lowpass(20.0, 0.5, rate).a1);
    EXPECT_EQ(chirp.envelope_design().frequency, 10.0);
    EXPECT_EQ(chirp.output_design().q, 2.4);
    EXPECT_FALSE(chirp.design(20.0, 0.5, 90.0, std::numeric_limits<double>::quiet_NaN()));

    // The same values as stored: nothing is rebuilt, and the output is that of an untouched copy.
    ASSERT_TRUE(chirp.design(10.0, 0.5, 90.0, 2.4));
    render(50.0, 1.0, 0.5);
    Chirp copy = chirp;
    ASSERT_TRUE(chirp.design(10.0, 0.5, 90.0, 2.4));
    std::vector<double> other(hop);
    ASSERT_TRUE(copy.render(other.data(), hop, 55.0, 0.3, 0.5));
    render(55.0, 0.3, 0.5);
    EXPECT_EQ(frame, other);
}

TEST_F(ChirpFixture, FromSilenceLandsOnTheTarget)
{
    openFilters();
    const double theta = 2.5;
    // No limit applies when leaving silence, so even this large correction is made in full.
    EXPECT_GT(offTarget(predicted(50.0), theta), 0.5);
    render(50.0, theta, 0.5);
    EXPECT_EQ(chirp.state(), Chirp::active);
    EXPECT_EQ(chirp.state_frames(), 0u);
    EXPECT_EQ(chirp.frequency(), 50.0);
    EXPECT_EQ(chirp.amplitude(), 0.5);
    EXPECT_LT(offTarget(chirp.phase(), theta), 1e-9);
    // It starts from phase 0 and amplitude 0.
    EXPECT_EQ(frame[0], 0.0);
    EXPECT_LT(std::fabs(frame[1]), 1e-6);

    // Held at 50 Hz with the target advancing as a 50 Hz sine does, the next frame is that sine:
    // 0.5 sin(end phase + 2 pi 50 n / rate).
    const double start = chirp.phase();
    render(50.0, theta + 50.0 * frameAngle, 0.5);
    double worst = 0.0;
    for (std::uint32_t n = 0; n < hop; ++n)
        worst = std::max(worst,
                         std::fabs(frame[n] - 0.5 * std::sin(start + 2.0 * pi * 50.0 * n / rate)));
    EXPECT_LT(worst, 0.01);
    EXPECT_LT(offTarget(chirp.phase(), theta + 50.0 * frameAngle), 1e-9);
}

TEST_F(ChirpFixture, PhaseAndFrequencyAreContinuousAcrossFrames)
{
    openFilters();
    std::mt19937 random(11);
    std::uniform_real_distribution<double> frequency(30.0, 120.0);
    std::uniform_real_distribution<double> phase(-pi, pi);
    std::vector<double> out;
    for (int k = 0; k < 40; ++k)
    {
        render(frequency(random), phase(random), 0.5);
        if (k > 0) // after the fade-in, at constant amplitude
            out.insert(out.end(), frame.begin(), frame.end());
    }
    // A sine of amplitude A and frequency f moves at most 2 pi f A / rate per sample and bends at
    // most (2 pi f / rate)^2 A. Within a frame the glide may run above the targets (it corrects
    // the phase), so allow 1.5 times the highest target; a phase jump at a frame boundary would
    // be a step of up to 2A, a frequency jump a bend of about 2 pi df A / rate.
    const double step = 2.0 * pi * 180.0 / rate;
    double worstSlope = 0.0;
    double worstBend = 0.0;
    for (std::size_t i = 2; i < out.size(); ++i)
    {
        worstSlope = std::max(worstSlope, std::fabs(out[i] - out[i - 1]));
        worstBend = std::max(worstBend, std::fabs(out[i] - 2.0 * out[i - 1] + out[i - 2]));
    }
    EXPECT_LT(worstSlope, 0.5 * step);
    EXPECT_LT(worstBend, 0.5 * step * step);
}

TEST_F(ChirpFixture, DecaySequenceAndFinalFade)
{
    render(40.0, 0.0, 0.8);
    render(40.0, 40.0 * frameAngle, 0.8);
    const double expected[] = {0.4, 0.1, 0.0125, 0.8 / 1024.0, 0.8 / 32768.0, 0.8 / 2097152.0};
    for (std::uint32_t k = 0; k < 6; ++k)
    {
        const double before = chirp.phase();
        render(40.0, 1.0, 0.0); // A = 0: no target
        EXPECT_EQ(chirp.state(), Chirp::decaying) << k;
        EXPECT_EQ(chirp.state_frames(), k);
        EXPECT_DOUBLE_EQ(chirp.amplitude(), expected[k]) << k;
        EXPECT_EQ(chirp.frequency(), 40.0);
        // Constant frequency, continuing the phase.
        EXPECT_NEAR(chirp.phase(), before + 40.0 * frameAngle, 1e-9);
    }
    // The seventh decaying frame fades to 0 and lands on phase 0 (modulo pi).
    render(0.0, 0.0, 0.0);
    EXPECT_EQ(chirp.state(), Chirp::decaying);
    EXPECT_EQ(chirp.state_frames(), 6u);
    EXPECT_EQ(chirp.amplitude(), 0.0);
    EXPECT_LT(offTarget(chirp.phase(), 0.0), 1e-9);

    // Then silence: the sine has stopped, but the output filter's tail still sounds.
    render(0.0, 0.0, 0.0);
    EXPECT_EQ(chirp.state(), Chirp::silent);
    EXPECT_EQ(chirp.state_frames(), 0u);
    EXPECT_EQ(chirp.frequency(), 0.0);
    EXPECT_EQ(chirp.phase(), 0.0);
    EXPECT_NE(frame[0], 0.0);
    EXPECT_LT(std::fabs(frame[hop - 1]), std::fabs(frame[0]));
    render(0.0, 0.0, 0.0);
    EXPECT_EQ(chirp.state_frames(), 1u);

    // After a reset nothing is left to ring.
    chirp.reset();
    render(0.0, 0.0, 0.0);
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](double v) { return v == 0.0; }));
}

TEST_F(ChirpFixture, TargetReturningDuringTheDecay)
{
    render(40.0, 0.0, 0.8);
    render(40.0, 0.0, 0.0);
    render(40.0, 0.0, 0.0);
    ASSERT_EQ(chirp.state(), Chirp::decaying);
    ASSERT_EQ(chirp.state_frames(), 1u);
    render(45.0, 0.7, 0.6);
    EXPECT_EQ(chirp.state(), Chirp::active);
    EXPECT_EQ(chirp.state_frames(), 0u);
    EXPECT_EQ(chirp.amplitude(), 0.6);
    // Coming from a decay the correction is not limited either.
    EXPECT_LT(offTarget(chirp.phase(), 0.7), 1e-9);
}

TEST_F(ChirpFixture, ZeroFrequencyIsNoTarget)
{
    render(0.0, 1.0, 0.5);
    EXPECT_EQ(chirp.state(), Chirp::silent);
    EXPECT_EQ(chirp.state_frames(), 1u);
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](double v) { return v == 0.0; }));
    render(50.0, 1.0, 0.5);
    render(0.0, 1.0, 0.5);
    EXPECT_EQ(chirp.state(), Chirp::decaying);
    EXPECT_DOUBLE_EQ(chirp.amplitude(), 0.25);
}

TEST_F(ChirpFixture, DeviationLimitsWhileActive)
{
    // 20 -> 25 Hz: the end phase may move at most 0.4 Phi 20 ahead of a linear glide and 0.2 Phi
    // 25 behind it (the range otherwise allowed is -pi/2 ... pi/2).
    const double upper = 0.4 * frameAngle * 20.0;
    const double lower = -0.2 * frameAngle * 25.0;
    const struct
    {
        double wanted, deviation;
    } cases[] = {{1.4, upper}, {-1.2, lower}, {0.3, 0.3}, {-0.3, -0.3}};
    for (const auto& c : cases)
    {
        chirp.reset();
        render(20.0, 0.0, 0.5);
        render(20.0, chirp.phase() + 20.0 * frameAngle, 0.5);
        ASSERT_EQ(chirp.state(), Chirp::active);
        const double p = predicted(25.0);
        render(25.0, p - c.wanted, 0.5);
        EXPECT_NEAR(p - chirp.phase(), c.deviation, 1e-9) << c.wanted;
        EXPECT_EQ(chirp.frequency(), 25.0);
    }

    // A target and its opposite are one target: pi away from the prediction needs no correction.
    chirp.reset();
    render(50.0, 0.0, 0.5);
    const double p = predicted(100.0);
    render(100.0, p + pi, 0.5);
    EXPECT_NEAR(chirp.phase(), p, 1e-9);
}

TEST_F(ChirpFixture, BulkSinesMatchTheReference)
{
    // The fast sines reduce the ever-growing phase themselves: checked far past 2 pi too.
    for (const Arithmetic arithmetic : {Arithmetic::exact, Arithmetic::fast})
    {
        ASSERT_TRUE(chirp.setup(rate, hop));
        chirp.set_arithmetic(arithmetic);
        ContiguousChirp<double, SineEvaluation::scalar> reference;
        ASSERT_TRUE(reference.setup(rate, hop));
        std::vector<double> expected(hop);
        std::mt19937 random(5);
        std::uniform_real_distribution<double> frequency(10.0, 160.0);
        std::uniform_real_distribution<double> phase(-pi, pi);
        double worst = 0.0;
        for (int k = 0; k < 300; ++k)
        {
            const double f = k % 9 == 8 ? 0.0 : frequency(random); // some decays among the glides
            const double theta = phase(random);
            render(f, theta, 0.7);
            ASSERT_TRUE(reference.render(expected.data(), hop, f, theta, 0.7));
            for (std::uint32_t n = 0; n < hop; ++n)
                worst = std::max(worst, std::fabs(frame[n] - expected[n]));
            ASSERT_EQ(chirp.phase(), reference.phase());
            ASSERT_EQ(chirp.state(), reference.state());
        }
        EXPECT_GT(std::fabs(chirp.phase()), 1000.0);
        EXPECT_LT(worst, 1e-13) << static_cast<int>(arithmetic);
    }
}

TEST_F(ChirpFixture, ResetKeepsStateFramesAndRenderDoesNotAllocate)
{
    render(50.0, 0.0, 0.5);
    render(50.0, 0.0, 0.5);
    render(50.0, 0.0, 0.5);
    ASSERT_EQ(chirp.state_frames(), 2u);
    chirp.reset();
    EXPECT_EQ(chirp.state(), Chirp::silent);
    EXPECT_EQ(chirp.frequency(), 0.0);
    EXPECT_EQ(chirp.phase(), 0.0);
    EXPECT_EQ(chirp.amplitude(), 0.0);
    EXPECT_EQ(chirp.state_frames(), 2u);

    zv::test::AllocationCounter counter;
    for (int k = 0; k < 10; ++k)
        ASSERT_TRUE(chirp.render(frame.data(), hop, k < 5 ? 60.0 + k : 0.0, 0.1 * k, 0.5));
    ASSERT_TRUE(chirp.design(9.0, 0.5, 100.0, 2.0));
    EXPECT_EQ(counter.count(), 0u);
}
