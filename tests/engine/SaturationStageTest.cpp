// The saturation stage runs several channels side by side in vector lanes: each channel must come
// out exactly as it does alone, its filter states carried from frame to frame, and the idle (LFE)
// channel left as it was.
#include "engine/SaturationStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace zv::corvane::v1;

namespace
{
// Each frame is one hop of 1024 samples at 48 kHz.
constexpr std::uint32_t rate = 48000;
constexpr std::uint32_t hop = 1024;

// One complete processing path: a saturator and its filter chain prepared for a channel count,
// with one buffer per channel. Every instance gets the same settings, so a multichannel path and
// single-channel paths can be compared directly.
struct Path
{
    Saturator saturator;
    SaturationFilter chain;
    std::vector<std::vector<double>> buffers;

    explicit Path(std::uint32_t channels) : buffers(channels, std::vector<double>(hop))
    {
        saturator.prepare(rate, channels, hop);
        EXPECT_TRUE(saturator.design_envelope(90.0, 0.6));
        saturator.color = 0.6;
        saturator.input_gain = {1.5, 2.0};
        saturator.makeup_gain = {0.8, 0.7};
        chain.prepare(rate, channels);
        EXPECT_TRUE(chain.design({250.0, 0.8, 40.0, 0.8, 330.0, 0.35, -20.0, 330.0, 0.35, 12.0}, true));
    }

    // Points the view at the owned buffers and runs the stage in place. It then moves the gain
    // targets so the next frame starts with the gains gliding. Every path does this after every
    // run, so the combined path and the single-channel paths share the same gain history.
    void run(std::uint32_t idle)
    {
        BufferView<double> view;
        view.num_channels = static_cast<std::uint32_t>(buffers.size());
        view.num_samples = hop;
        for (std::size_t c = 0; c < buffers.size(); ++c)
            view.channel_data[c] = buffers[c].data();
        SaturationStage::run(saturator, chain, view, idle);
        saturator.input_gain.target = 1.2;
        saturator.makeup_gain.target = 0.9;
    }
};
} // namespace

TEST(SaturationStage, EveryChannelAsIfAloneAcrossFramesAndTheIdleChannelUntouched)
{
    for (const std::uint32_t channels : {3u, 6u, 9u, 16u})
    {
        // With 6 channels, channel 3 is idle. Otherwise the index equals the count, which matches
        // no channel, so every channel is processed.
        const std::uint32_t idle = channels == 6 ? 3 : channels; // 5.1's LFE, or none
        Path together(channels);
        std::vector<Path> alone;
        for (std::uint32_t c = 0; c < channels; ++c)
            alone.emplace_back(1);
        // Seeding by channel count makes each run reproducible, and the loop below feeds each
        // sample to both paths.
        std::mt19937 rng(channels);
        std::normal_distribution<double> noise(0.0, 0.3);
        for (int frame = 0; frame < 3; ++frame)
        {
            // The second frame glides the first stage to a new low-pass.
            if (frame == 1)
            {
                const std::array<double, 10> moved{180.0, 0.8, 40.0, 0.8, 330.0, 0.35, -20.0, 330.0, 0.35, 12.0};
                // The redesign reaches every path at the same frame, so the single-channel paths
                // see the same coefficient change as the combined one.
                ASSERT_TRUE(together.chain.design(moved, false));
                for (auto& path : alone)
                    ASSERT_TRUE(path.chain.design(moved, false));
            }
            for (std::uint32_t c = 0; c < channels; ++c)
                for (std::uint32_t n = 0; n < hop; ++n)
                {
                    const double x = c == idle ? 0.0 : std::sin(0.01 * (c + 1) * n) * 0.5 + noise(rng);
                    together.buffers[c][n] = x;
                    alone[c].buffers[0][n] = x;
                }
            together.run(idle);
            for (std::uint32_t c = 0; c < channels; ++c)
                if (c != idle)
                    alone[c].run(1);
            for (std::uint32_t c = 0; c < channels; ++c)
            {
                if (c == idle)
                {
                    for (double v : together.buffers[c])
                        ASSERT_EQ(v, 0.0);
                    continue;
                }
                // The comparison is exact: the multichannel result must be bit-identical to the
                // single-channel one, not merely close.
                ASSERT_EQ(together.buffers[c], alone[c].buffers[0]) << channels << " channels, channel " << c
                                                                     << ", frame " << frame;
            }
        }
    }
}
