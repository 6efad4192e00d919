// The spectral analysis seen through the candidates it finds in real signals.
#include "engine/SubEngine.h"
#include "engine/SubEngineState.h"
#include "tests/support/HostBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zv::corvane::v1;
using zv::test::HostBlock;
using zv::test::makeEngine;

namespace
{
constexpr double twoPi = 2.0 * M_PI;

// Feeds hop after hop of a generated signal; sample t of the signal is absolute time t.
class HopFeeder
{
public:
    HopFeeder(SubEngine& engine, std::size_t channels) : engine_(engine), block_(channels, engine.state().hop_size) {}

    template <typename Signal>
    void feed(Signal&& signal)
    {
        for (std::size_t i = 0; i < block_.size(); ++i)
            for (std::size_t c = 0; c < block_.channels.size(); ++c)
                block_.channels[c][i] = static_cast<float>(signal(c, time_ + i));
        time_ += block_.size();
        ASSERT_TRUE(engine_.process(block_.view()));
    }

private:
    SubEngine& engine_;
    HostBlock block_;
    std::size_t time_ = 0;
};

double wrapped(double phase)
{
    return std::remainder(phase, twoPi);
}
} // namespace

TEST(Analysis, SteadySineBetweenBinsFoundWithFrequencyAmplitudeAndPhase)
{
    for (const double frequency : {101.3, 57.0, 234.5})
    {
        auto engine = makeEngine(48000, 2);
        const auto& s = engine->state();
        const double amplitude = 0.5;
        const double phase0 = 0.3;
        const double omega = twoPi * frequency / 48000.0;
        HopFeeder feeder(*engine, 2);

        for (std::size_t frame = 0; frame < 10; ++frame)
        {
            feeder.feed([&](std::size_t, std::size_t t) { return amplitude * std::sin(omega * double(t) + phase0); });
            if (frame == 0)
            {
                // The first frame has no predecessor: bin centres only.
                EXPECT_EQ(s.bin_frequency[5], 5 * s.bin_width);
            }
            if (frame < 4)
                continue; // the window is full of the tone from frame 3, and refined from frame 4

            ASSERT_EQ(s.candidates.size(), 1u) << frequency << " frame " << frame;
            const Candidate& c = s.candidates[0];
            EXPECT_NEAR(c.frequency, frequency, 0.05) << frequency;
            // Both channels carry the tone at weight 1/2 each; the amplitude is read through the
            // sine window, whose coherent gain is 2/pi.
            EXPECT_NEAR(c.amplitude, amplitude * 2.0 / M_PI, 0.012) << frequency;
            // Phase of the sine at sample H of the analysis window, i.e. absolute (frame - 2) H.
            const double expected = omega * double((frame - 2) * s.hop_size) + phase0;
            EXPECT_NEAR(wrapped(c.phase - expected), 0.0, 0.05) << frequency << " frame " << frame;
        }
    }
}

TEST(Analysis, ThresholdFloorAndSilence)
{
    // A tone far below the frame's level is not a candidate; a 7 Hz tone is under the floor.
    auto engine = makeEngine(48000, 1);
    HopFeeder feeder(*engine, 1);
    for (int frame = 0; frame < 6; ++frame)
        feeder.feed([](std::size_t, std::size_t t) {
            return 0.8 * std::sin(twoPi * 7.0 * double(t) / 48000.0 + 1.0)
                   + 0.8 * std::sin(twoPi * 150.0 * double(t) / 48000.0)
                   + 0.001 * std::sin(twoPi * 300.0 * double(t) / 48000.0);
        });
    const auto& s = engine->state();
    ASSERT_FALSE(s.candidates.empty());
    for (const auto& c : s.candidates)
    {
        EXPECT_GE(c.frequency, 10.0);
        EXPECT_LT(c.frequency, 290.0) << "0.001 is below 0.01 x the frame RMS";
    }

    // Four hops of digital silence after a signal: no candidates, a cepstrum of -inf input.
    for (int frame = 0; frame < 4; ++frame)
        feeder.feed([](std::size_t, std::size_t) { return 0.0; });
    EXPECT_TRUE(s.candidates.empty());
    EXPECT_EQ(s.frame_rms, 0.0);
    EXPECT_TRUE(std::isnan(s.picker.cepstrum_spectrum[3].real()));
}

TEST(Analysis, NonFiniteInputIsAnalysedAsSilence)
{
    // One engine hears a NaN and an infinity, the other zeros in their place: same candidates.
    auto engine = makeEngine(48000, 2);
    auto zeros = makeEngine(48000, 2);
    HopFeeder feeder(*engine, 2);
    HopFeeder zeroFeeder(*zeros, 2);
    const auto signal = [](bool poisoned) {
        return [poisoned](std::size_t c, std::size_t t) {
            if (c == 1 && t == 2000)
                return poisoned ? std::numeric_limits<double>::quiet_NaN() : 0.0;
            if (c == 0 && t == 3000)
                return poisoned ? -std::numeric_limits<double>::infinity() : 0.0;
            return 0.5 * std::sin(twoPi * 80.0 * double(t) / 48000.0 + 1.0);
        };
    };
    for (int frame = 0; frame < 5; ++frame)
    {
        feeder.feed(signal(true));
        zeroFeeder.feed(signal(false));
    }
    const auto& heard = engine->state().candidates;
    const auto& expected = zeros->state().candidates;
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(heard.size(), expected.size());
    for (std::size_t i = 0; i < heard.size(); ++i)
    {
        EXPECT_EQ(heard[i].frequency, expected[i].frequency);
        EXPECT_EQ(heard[i].amplitude, expected[i].amplitude);
    }
    EXPECT_TRUE(std::isfinite(engine->state().frame_rms));
}

TEST(Analysis, ChannelWeightGlidesAcrossTheBins)
{
    // Two engines hear the same signal; one has its weights ramping from 0 to 1 in the first frame.
    DynamicParameters d;
    d.channel_weight[0] = d.channel_weight[1] = 2.0f; // target 1 each: 2 / 2 channels
    auto steady = makeEngine(48000, 2);
    ASSERT_TRUE(steady->update(d));
    steady->reset();

    auto ramping = makeEngine(48000, 2);
    DynamicParameters off = d;
    off.channel_weight[0] = off.channel_weight[1] = 0.0f;
    ASSERT_TRUE(ramping->update(off));
    ramping->reset();
    ASSERT_TRUE(ramping->update(d));

    HopFeeder steadyFeeder(*steady, 2);
    HopFeeder rampingFeeder(*ramping, 2);
    const auto signal = [](std::size_t c, std::size_t t) { return (c + 1) * 0.1 * std::sin(0.01 * double(t) + 1.0); };
    steadyFeeder.feed(signal);
    rampingFeeder.feed(signal);

    // After a frame its mixed spectrum is kept as the next frame's predecessor.
    const auto& a = ramping->state().previous_spectrum;
    const auto& b = steady->state().previous_spectrum;
    const double bins = double(b.size());
    for (std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{100}, b.size() - 1})
        EXPECT_NEAR(std::abs(a[k] - (double(k) / bins) * b[k]), 0.0, 1e-9) << k;
    EXPECT_EQ(a[0], std::complex<double>{});

    steadyFeeder.feed(signal);
    rampingFeeder.feed(signal);
    EXPECT_NEAR(std::abs(ramping->state().previous_spectrum[100] - steady->state().previous_spectrum[100]), 0.0, 1e-12);
}

TEST(Analysis, StereoEngineWritesOnlyItsOwnLevelPairs)
{
    auto engine = makeEngine(48000, 2);
    HopFeeder feeder(*engine, 2);
    for (int frame = 0; frame < 3; ++frame)
        feeder.feed([](std::size_t, std::size_t t) { return 0.5 * std::sin(0.02 * double(t) + 1.0); });
    const auto& levels = engine->levels();
    for (std::size_t c = 2; c < 16; ++c)
        for (const auto* pair : {&levels.original[c], &levels.output[c], &levels.saturation[c]})
        {
            EXPECT_EQ(pair->rms, -std::numeric_limits<float>::infinity());
            EXPECT_EQ(pair->peak, -std::numeric_limits<float>::infinity());
        }
}
