#include "engine/LoudnessMatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zv::corvane::v1;

namespace
{
// The loudness relations written out again from the standard, with its own row values, so that
// the engine's table and arithmetic are checked against something they do not share.
struct StandardRow
{
    double af, Lu, Tf;
};
constexpr StandardRow row20{0.532, -31.6, 78.5};
constexpr StandardRow row50{0.432, -15.9, 44.0};
constexpr StandardRow row100{0.367, -8.1, 26.5};
constexpr StandardRow row1000{0.250, 0.0, 2.4};

double standardPhon(double level, const StandardRow& r)
{
    const double bf = std::pow(0.4 * std::pow(10.0, (level + r.Lu) / 10.0 - 9.0), r.af) -
                      std::pow(0.4 * std::pow(10.0, (r.Tf + r.Lu) / 10.0 - 9.0), r.af) + 0.005135;
    return 40.0 * std::log10(bf) + 94.0;
}

double standardLevel(double phon, const StandardRow& r)
{
    const double af = 4.47e-3 * (std::pow(10.0, 0.025 * phon) - 1.15) +
                      std::pow(0.4 * std::pow(10.0, (r.Tf + r.Lu) / 10.0 - 9.0), r.af);
    return 10.0 / r.af * std::log10(af) - r.Lu + 94.0;
}

double amplitudeOf(double level)
{
    return std::pow(10.0, (level - 105.0) / 20.0);
}

// Amount 1 and an identity dynamics law: the match is then the partial's amplitude times the
// weight and the loudness ratio, nothing else.
LoudnessMatch plainMatch()
{
    LoudnessMatch m;
    m.amount = 1.0;
    return m;
}
} // namespace

TEST(LoudnessMatch, LoudnessLevelFollowsTheStandard)
{
    for (double level : {30.0, 45.0, 60.0, 75.0, 90.0})
        EXPECT_NEAR(LoudnessMatch::loudness_level(level, 1000.0), standardPhon(level, row1000),
                    1e-9)
            << level;
    for (double level : {40.0, 55.0, 70.0, 85.0, 100.0})
        EXPECT_NEAR(LoudnessMatch::loudness_level(level, 100.0), standardPhon(level, row100), 1e-9)
            << level;
    for (double phon : {20.0, 40.0, 60.0, 80.0})
    {
        EXPECT_NEAR(LoudnessMatch::pressure_level(phon, 1000.0), standardLevel(phon, row1000),
                    1e-9);
        EXPECT_NEAR(LoudnessMatch::pressure_level(phon, 100.0), standardLevel(phon, row100), 1e-9);
    }
    // The standard's own check values for 40 phon, and the round trip (its two formulas are not
    // exact inverses: they part by a few hundredths of a phon).
    EXPECT_NEAR(LoudnessMatch::pressure_level(40.0, 1000.0), 40.01, 0.005);
    EXPECT_NEAR(LoudnessMatch::pressure_level(40.0, 100.0), 64.37, 0.005);
    EXPECT_NEAR(LoudnessMatch::pressure_level(40.0, 20.0), 99.85, 0.005);
    EXPECT_NEAR(LoudnessMatch::loudness_level(64.37, 100.0), 40.0, 0.05);
}

TEST(LoudnessMatch, LoudnessLevelIsHeldBetween0And105Phon)
{
    EXPECT_EQ(LoudnessMatch::loudness_level(150.0, 100.0), 105.0);
    EXPECT_EQ(LoudnessMatch::loudness_level(10.0, 100.0), 0.0); // below the threshold of hearing
    EXPECT_EQ(LoudnessMatch::loudness_level(-std::numeric_limits<double>::infinity(), 100.0), 0.0);
    EXPECT_EQ(LoudnessMatch::pressure_level(130.0, 50.0),
              LoudnessMatch::pressure_level(105.0, 50.0));
    EXPECT_EQ(LoudnessMatch::pressure_level(-5.0, 50.0), LoudnessMatch::pressure_level(0.0, 50.0));
}

TEST(LoudnessMatch, MatchAgainstTheStandardAnOctaveDown)
{
    // A 65 dB partial at 100 Hz, its sub at 50 Hz (both exact rows); amount 0.7, no dynamics.
    LoudnessMatch m;
    m.amount = 0.7;
    const double a = amplitudeOf(65.0);
    const double v = amplitudeOf(standardLevel(standardPhon(65.0, row100), row50));
    const double q = v / a;
    ASSERT_LT(q, 10.0);
    ASSERT_GT(q, 1.0);
    EXPECT_NEAR(m.match(1, a, 100.0, 1.0), a * ((q - 1.0) * 0.7 + 1.0), 1e-9 * a);
    // The frame's RMS caps the amplitude the ratio works on.
    EXPECT_NEAR(m.match(1, a, 100.0, a / 4.0), a / 4.0 * ((q - 1.0) * 0.7 + 1.0), 1e-9 * a);
}

TEST(LoudnessMatch, RatioIsCappedAt10AndLoudnessAt105Phon)
{
    const LoudnessMatch m = plainMatch();
    // Quiet at 40 Hz: its 20 Hz sub would need far more than ten times the amplitude.
    const double quiet = amplitudeOf(55.0);
    ASSERT_GT(amplitudeOf(standardLevel(standardPhon(55.0, {0.455, -19.1, 51.1}), row20)) / quiet,
              10.0);
    EXPECT_NEAR(m.match(0, quiet, 40.0, 1.0), 10.0 * quiet, 1e-12);

    // 145 dB at 100 Hz is past 105 phon: the sub gets the level of 105 phon at 50 Hz.
    const double loud = amplitudeOf(145.0);
    const double v = amplitudeOf(LoudnessMatch::pressure_level(105.0, 50.0));
    EXPECT_NEAR(m.match(1, loud, 100.0, 1e9), v, 1e-9 * v);
}

TEST(LoudnessMatch, NothingInGivesNothingOut)
{
    LoudnessMatch m = plainMatch();
    m.set_dynamics(2, 1.0, 0.1, 0.8, 1.9);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(m.match(2, 0.0, 0.0, 0.3), 0.0);
    EXPECT_EQ(m.match(2, 0.0, 150.0, 0.3), 0.0);
    EXPECT_EQ(m.match(2, 0.2, 150.0, 0.0), 0.0);
    // A NaN frame RMS (non-finite input) with no partial still gives a clean 0.
    EXPECT_EQ(m.match(2, 0.0, 0.0, nan), 0.0);
    EXPECT_EQ(m.match(3, 0.2, 150.0, 0.3), 0.0);
    EXPECT_EQ(m.match(-1, 0.2, 150.0, 0.3), 0.0);
}

TEST(LoudnessMatch, FrequencyWeight)
{
    const LoudnessMatch m;
    EXPECT_EQ(m.weight(60.0), 1.0);
    EXPECT_EQ(m.weight(120.0), 1.0);
    EXPECT_NEAR(m.weight(210.0), 0.52, 1e-7);
    EXPECT_NEAR(m.weight(300.0), 0.04, 1e-7);
    EXPECT_NEAR(m.weight(400.0), 0.04, 1e-7);

    // The weight scales the match itself.
    LoudnessMatch flat = m;
    flat.weight_end_gain = 1.0;
    const double a = amplitudeOf(80.0);
    EXPECT_NEAR(m.match(2, a, 210.0, 1.0), m.weight(210.0) * flat.match(2, a, 210.0, 1.0), 1e-15);
    EXPECT_GT(flat.match(2, a, 210.0, 1.0), 0.0);
}

TEST(LoudnessMatch, DynamicsLaw)
{
    LoudnessMatch m;
    ASSERT_TRUE(m.set_dynamics(0, 1.0, 0.1, 0.85, 1.4));
    const double a = 0.85; // (0.85 - 0.1) * 1 + 0.1
    EXPECT_DOUBLE_EQ(m.dynamics[0].mix, 1.0);
    EXPECT_DOUBLE_EQ(m.dynamics[0].ceiling, 1.4 * a * a);
    EXPECT_DOUBLE_EQ(m.dynamics[0].knee, 0.4 * a * a);
    EXPECT_FALSE(m.set_dynamics(3, 0.5, 0.1, 0.8, 2.0));

    // a squared is the law's fixed point, whatever the ratio and the mix.
    for (double ratio : {1.0, 1.4, 1.9, 10.0})
        for (double mix : {0.0, 0.3, 1.0})
        {
            ASSERT_TRUE(m.set_dynamics(1, mix, 0.1, 0.8, ratio));
            const double fixed = (0.7 * mix + 0.1) * (0.7 * mix + 0.1);
            EXPECT_NEAR(m.dynamics[1].apply(fixed), fixed, 1e-15) << ratio << " " << mix;
        }

    // Above the fixed point it compresses, below it lifts; mix 0 leaves the amplitude alone.
    ASSERT_TRUE(m.set_dynamics(1, 1.0, 0.1, 0.8, 1.9));
    EXPECT_LT(m.dynamics[1].apply(0.9), 0.9);
    EXPECT_GT(m.dynamics[1].apply(0.1), 0.1);
    EXPECT_EQ(m.dynamics[1].apply(0.0), 0.0);
    ASSERT_TRUE(m.set_dynamics(1, 0.0, 0.1, 0.8, 1.9));
    EXPECT_EQ(m.dynamics[1].apply(0.37), 0.37);
}

TEST(LoudnessMatch, BodyGlide)
{
    const struct
    {
        double body, previousMatch, previousOutput, m, out;
    } cases[] = {
        {0.5, 0.0, 0.4, 0.2, 0.3},   // holds a falling level back
        {-0.5, 0.4, 0.0, 0.2, 0.02}, // falls faster, down to a tenth of the match
        {-0.1, 0.4, 0.0, 0.2, 0.16}, // 0.2 + 2 * -0.1 * 0.2
        {0.5, 0.0, 0.4, 0.0, 0.2},   // no partial: half the previous output
        {-0.5, 0.4, 0.4, 0.0, 0.0},
        {0.5, 0.0, 0.1, 0.2, 0.2}, // rising: the match as it is
        {-0.5, 0.1, 0.1, 0.2, 0.2},
        {0.0, 0.9, 0.9, 0.2, 0.2},
        {std::numeric_limits<double>::quiet_NaN(), 0.9, 0.9, 0.2, 0.2},
    };
    for (const auto& c : cases)
    {
        LoudnessMatch m;
        m.body[1] = c.body;
        m.previous_match[1] = c.previousMatch;
        m.previous_output[1] = c.previousOutput;
        EXPECT_NEAR(m.glide(1, c.m), c.out, 1e-15) << c.body << " " << c.m;
        EXPECT_EQ(m.previous_match[1], c.m);
        EXPECT_NEAR(m.previous_output[1], c.out, 1e-15);
        EXPECT_EQ(m.previous_output[0], 0.0);
    }

    LoudnessMatch m;
    m.body[2] = 0.5;
    EXPECT_EQ(m.glide(2, 0.8), 0.8);
    EXPECT_EQ(m.glide(2, 0.0), 0.4);
    EXPECT_EQ(m.glide(2, 0.0), 0.2);
    EXPECT_EQ(m.glide(3, 0.5), 0.0);
    m.reset();
    EXPECT_EQ(m.previous_match[2], 0.0);
    EXPECT_EQ(m.previous_output[2], 0.0);
    EXPECT_EQ(m.glide(2, 0.0), 0.0);
}
