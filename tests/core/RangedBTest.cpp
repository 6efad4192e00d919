/*
 * Checks the shared decibel table that maps -100 to +12 dB onto 0..1 through nine breakpoints, one
 * at each eighth of the proportion, with a straight line inside each eighth. The tests pin the
 * exact breakpoint values in both directions and the clamping of out-of-range and NaN input. They
 * also require a monotone, close round trip across the whole range, a range that snaps to tenths
 * of a decibel, and range copies that convert the same as the table without allocating.
 */
#include "core/RangedB.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using zv::xq::RangedB;

// Every test goes through the one instance getShared returns; none builds its own table.
const RangedB& table()
{
    return RangedB::getShared();
}

TEST(RangedB, BreakpointsSitAtEveryEighth)
{
    const float breakpoints[] = {-100.0f, -48.0f, -24.0f, -12.0f, -6.0f, -3.0f, 0.0f, 6.0f, 12.0f};
    ASSERT_EQ(table().getBreakpoints().size(), 9);
    for (int k = 0; k < 9; ++k)
    {
        // Breakpoints must map exactly, not approximately: k = 3 gives 0.375 and -12 dB.
        const float proportion = static_cast<float>(k) / 8.0f;
        EXPECT_EQ(table().getBreakpoints()[k], breakpoints[k]);
        EXPECT_EQ(table().convertTo0To1(breakpoints[k]), proportion) << breakpoints[k];
        EXPECT_EQ(table().convertFrom0To1(proportion), breakpoints[k]) << proportion;
    }

    // Between breakpoints the curve is linear within its eighth.
    const std::pair<float, float> between[] = {
        {-74.0f, 0.0625f}, {-30.0f, 0.21875f}, {3.0f, 0.8125f}};
    // Worked values: -74 is halfway from -100 to -48, so 0.5 / 8 = 0.0625; -30 is three quarters
    // from -48 to -24, so 1.75 / 8 = 0.21875; 3 is halfway from 0 to 6, so 6.5 / 8 = 0.8125.
    for (const auto& [decibels, proportion] : between)
    {
        EXPECT_FLOAT_EQ(table().convertTo0To1(decibels), proportion) << decibels;
        EXPECT_FLOAT_EQ(table().convertFrom0To1(proportion), decibels) << proportion;
    }
}

TEST(RangedB, ValuesOutsideTheRangeClamp)
{
    const float infinity = std::numeric_limits<float>::infinity();
    for (const float below : {-100.0f, -100.001f, -500.0f, -infinity})
        EXPECT_EQ(table().convertTo0To1(below), 0.0f) << below;
    for (const float above : {12.0f, 12.001f, 100.0f, infinity})
        EXPECT_EQ(table().convertTo0To1(above), 1.0f) << above;
    // NaN goes to the bottom of the range instead of passing through.
    EXPECT_EQ(table().convertTo0To1(std::nanf("")), 0.0f);

    // The range clamps the proportion first; the mapping holds even without it.
    const auto range = table().createNormalisableRange();
    EXPECT_EQ(range.convertFrom0to1(-0.5f), -100.0f);
    EXPECT_EQ(range.convertFrom0to1(1.5f), 12.0f);
    // convertFrom0To1 clamps on its own as well: NaN gives -100 and 2 gives 12.
    EXPECT_EQ(table().convertFrom0To1(std::nanf("")), -100.0f);
    EXPECT_EQ(table().convertFrom0To1(2.0f), 12.0f);
}

TEST(RangedB, RoundTripIsMonotoneAndCloseEverywhere)
{
    float previousProportion = -1.0f;
    float previousDecibels = -1000.0f;
    // 112000 steps of 0.001 dB cover -100 to +12 inclusive.
    for (int step = 0; step <= 112000; ++step)
    {
        const float decibels = -100.0f + static_cast<float>(step) * 0.001f;
        const float proportion = table().convertTo0To1(decibels);
        const float back = table().convertFrom0To1(proportion);
        ASSERT_GE(proportion, previousProportion) << decibels;
        ASSERT_GE(back, previousDecibels) << decibels;
        // Tolerance scales with size: 2e-5 dB around 0 dB and 0.002 dB at -100 dB.
        ASSERT_NEAR(back, decibels, 2e-5f * std::max(1.0f, std::abs(decibels))) << decibels;
        previousProportion = proportion;
        previousDecibels = back;
    }
}

TEST(RangedB, RangeSnapsToTenthsOfADecibel)
{
    const auto range = table().createNormalisableRange();
    EXPECT_EQ(range.start, -100.0f);
    EXPECT_EQ(range.end, 12.0f);
    // The interval of 0.1 makes snapping round to tenths. The skew of 1 adds no curve of its own,
    // so the breakpoints alone shape the mapping.
    EXPECT_EQ(range.interval, 0.1f);
    EXPECT_EQ(range.skew, 1.0f);
    EXPECT_FALSE(range.symmetricSkew);

    EXPECT_EQ(range.snapToLegalValue(-100.04f), -100.0f);
    EXPECT_EQ(range.snapToLegalValue(0.04f), 0.0f);
    // Snapping also clamps, so 12.3 becomes the end, 12. -6.3 is compared with a tolerance because
    // tenths are not exact in float.
    EXPECT_EQ(range.snapToLegalValue(12.3f), 12.0f);
    EXPECT_NEAR(range.snapToLegalValue(-6.26f), -6.3f, 1e-5f);
}

TEST(RangedB, CopiesConvertLikeTheirOriginalWithoutAllocating)
{
    auto original =
        std::make_unique<juce::NormalisableRange<float>>(table().createNormalisableRange());
    const juce::NormalisableRange<float> copy = *original;
    // The original is destroyed before any conversion, so the copy must convert without it.
    original.reset();
    const auto later = table().createNormalisableRange();
    const juce::NormalisableRange<float> copyOfLater = later;

    // The counter starts after every copy exists, so only conversions are counted, and there must
    // be none.
    const zv::test::AllocationCounter allocations;
    for (int step = 0; step <= 1000; ++step)
    {
        const float proportion = static_cast<float>(step) / 1000.0f;
        const float decibels = copy.convertFrom0to1(proportion);
        ASSERT_EQ(decibels, table().convertFrom0To1(proportion));
        ASSERT_EQ(copyOfLater.convertFrom0to1(proportion), decibels);
        ASSERT_EQ(copy.convertTo0to1(decibels), copyOfLater.convertTo0to1(decibels));
    }
    EXPECT_EQ(allocations.count(), 0u);
}
} // namespace
