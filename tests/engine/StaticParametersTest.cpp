/*
 * Checks StaticParameters equality. The LFE channel index counts only when both sides have an LFE,
 * a change to any listed field makes two values unequal, and a NaN field makes a value unequal to
 * itself.
 */
#include "engine/StaticParameters.h"

#include <gtest/gtest.h>

#include <cmath>

using zv::corvane::v1::StaticParameters;

TEST(StaticParameters, LfeChannelCountsOnlyWhenBothHaveAnLfe)
{
    StaticParameters a, b;
    a.lfe_channel = 2;
    b.lfe_channel = 5;
    // Neither side has an LFE yet, so the different indices still compare equal.
    EXPECT_EQ(a, b);

    a.has_lfe = b.has_lfe = true;
    EXPECT_NE(a, b);
    b.lfe_channel = 2;
    EXPECT_EQ(a, b);

    b.has_lfe = false;
    EXPECT_NE(a, b);
}

TEST(StaticParameters, EveryFieldTakesPartAndNaNNeverEquals)
{
    const StaticParameters base;
    using Change = void (*)(StaticParameters&);
    const Change changes[] = {
        [](StaticParameters& p) { p.sample_rate = 44100; },
        [](StaticParameters& p) { p.num_channels = 3; },
        [](StaticParameters& p) { p.peak_max_frequency = 401; },
        [](StaticParameters& p) { p.peak_threshold = 0.02f; },
        [](StaticParameters& p) { p.cepstrum_max_frequency = 1000; },
        [](StaticParameters& p) { p.weight_start_frequency = 100.0f; },
        [](StaticParameters& p) { p.weight_end_frequency = 200.0f; },
        [](StaticParameters& p) { p.weight_start_gain = 0.5f; },
        [](StaticParameters& p) { p.weight_end_gain = 0.5f; },
    };
    for (const auto change : changes)
    {
        StaticParameters other = base;
        change(other);
        EXPECT_NE(base, other);
        EXPECT_FALSE(base == other);
    }

    StaticParameters withNaN;
    withNaN.peak_threshold = std::nanf("");
    // Float fields are compared by value, and NaN is unequal to everything, itself included.
    EXPECT_NE(withNaN, withNaN);
}
