#include "engine/LevelMeter.h"
#include "engine/measure/Peak.h"
#include "engine/measure/RMS.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace zv::corvane::v1;

namespace
{
constexpr double minusInfinity = -std::numeric_limits<double>::infinity();

std::vector<double> sine(double amplitude, std::size_t n = 1024)
{
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = amplitude * std::sin(2.0 * M_PI * 1000.0 * double(i) / 48000.0 + 0.1);
    return v;
}
} // namespace

TEST(LevelMeter, PeakHoldsForFourSecondsThenFollows)
{
    LevelMeter meter;
    ASSERT_TRUE(meter.prepare(48000));
    EXPECT_EQ(meter.peak(), minusInfinity);

    ASSERT_TRUE(meter.process(sine(1.0)));
    EXPECT_NEAR(meter.peak(), 0.0, 0.01);
    EXPECT_NEAR(meter.rms(), -3.01, 0.02);

    // A hop lasts 1024/48000 s: the held peak is released at the hop where the time since it
    // was taken plus that hop reaches 4 s, hop 187 after it.
    const std::vector<double> quiet = sine(0.1);
    for (int hop = 1; hop <= 187; ++hop)
    {
        ASSERT_TRUE(meter.process(quiet));
        EXPECT_NEAR(meter.rms(), -23.01, 0.02) << "the RMS follows every block";
        if (hop < 187)
            ASSERT_NEAR(meter.peak(), 0.0, 0.01) << hop;
        else
            EXPECT_NEAR(meter.peak(), -20.0, 0.01);
    }

    // A higher peak replaces the held one at once and restarts the hold.
    ASSERT_TRUE(meter.process(sine(0.5)));
    EXPECT_NEAR(meter.peak(), -6.02, 0.01);
    ASSERT_TRUE(meter.process(std::vector<double>(1024, 0.0)));
    EXPECT_NEAR(meter.peak(), -6.02, 0.01);
    EXPECT_EQ(meter.rms(), minusInfinity);
}

TEST(LevelMeter, OneSampleAndReset)
{
    LevelMeter meter;
    ASSERT_TRUE(meter.prepare(44100));
    ASSERT_TRUE(meter.process({0.5}));
    EXPECT_DOUBLE_EQ(meter.peak(), 20.0 * std::log10(0.5));
    EXPECT_DOUBLE_EQ(meter.rms(), 20.0 * std::log10(0.5));

    // After a reset the next reading replaces the held one even when it is lower.
    meter.reset();
    EXPECT_EQ(meter.peak(), minusInfinity);
    EXPECT_EQ(meter.rms(), minusInfinity);
    ASSERT_TRUE(meter.process({0.25}));
    EXPECT_DOUBLE_EQ(meter.peak(), 20.0 * std::log10(0.25));

    // An empty block leaves the measures as they were.
    zv::audio::measure::Peak<double> peak;
    zv::audio::measure::RMS<double> rms;
    double x[3] = {0.5, -1.0, 0.25};
    BufferView<double> view;
    view.num_channels = 1;
    view.num_samples = 3;
    view.channel_data[0] = x;
    ASSERT_TRUE(peak.process(view) && rms.process(view));
    EXPECT_DOUBLE_EQ(peak.level(), 0.0);
    const double rmsLevel = rms.level();
    view.num_samples = 0;
    ASSERT_TRUE(peak.process(view) && rms.process(view));
    EXPECT_DOUBLE_EQ(peak.level(), 0.0);
    EXPECT_DOUBLE_EQ(rms.level(), rmsLevel);
    EXPECT_DOUBLE_EQ(rmsLevel, 20.0 * std::log10(std::sqrt((0.25 + 1.0 + 0.0625) / 3.0)));
}

TEST(LevelMeter, FastArithmeticReadsTheSameLevels)
{
    // Sixteen partial sums round differently but read the same; the peak is grouping-free. Odd
    // lengths run the loops' tails, two channels the sums across channels.
    for (const std::size_t n : {std::size_t{1}, std::size_t{15}, std::size_t{1024}, std::size_t{1027}})
    {
        const std::vector<double> a = sine(0.7, n);
        std::vector<double> b = sine(0.2, n);
        b[n / 2] = -0.9;
        BufferView<double> view;
        view.num_channels = 2;
        view.num_samples = n;
        view.channel_data[0] = const_cast<double*>(a.data());
        view.channel_data[1] = b.data();
        zv::audio::measure::RMS<double> exact;
        zv::audio::measure::RMS<double> wide(true);
        ASSERT_TRUE(exact.process(view) && wide.process(view));
        EXPECT_NEAR(wide.level(), exact.level(), 1e-12) << n;

        LevelMeter slow;
        LevelMeter fast;
        ASSERT_TRUE(slow.prepare(48000) && fast.prepare(48000, Arithmetic::fast));
        ASSERT_TRUE(slow.process(b) && fast.process(b));
        EXPECT_EQ(fast.peak(), slow.peak()) << n;
        EXPECT_NEAR(fast.rms(), slow.rms(), 1e-12) << n;
    }
}
