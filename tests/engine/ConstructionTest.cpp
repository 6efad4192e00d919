/*
 * Checks how an engine's derived sizes follow its sample rate. It also covers which rates, channel
 * counts, LFE indices and analysis limits construction refuses, and whether engines can be built
 * on several threads at once. Finally, it checks that reset restores the starting frame sets,
 * counters and history.
 */
#include "engine/SubEngine.h"
#include "engine/SubEngineState.h"
#include "tests/support/HostBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace zv::corvane::v1;
using zv::test::makeEngine;

TEST(Construction, DerivedSizesFollowTheRate)
{
    // The hop doubles with each doubling of the 44.1 or 48 kHz base rate, and the silence limit is
    // 36 hops. Peak and cepstrum bin counts depend only on the rate family, because the bin width
    // stays fixed within a family (48000 / 4096 = 96000 / 8192).
    const struct
    {
        int rate;
        std::size_t hop;
        std::uint64_t silenceLimit;
        std::uint32_t peakBins;
        std::uint32_t cepstrumBins;
    } cases[] = {
        {44100, 1024, 36864, 37, 167},  {48000, 1024, 36864, 34, 154},
        {88200, 2048, 73728, 37, 167},  {96000, 2048, 73728, 34, 154},
        {176400, 4096, 147456, 37, 167}, {192000, 4096, 147456, 34, 154},
        {384000, 8192, 294912, 34, 154},
    };
    for (const auto& c : cases)
    {
        auto engine = makeEngine(c.rate, 2);
        ASSERT_NE(engine, nullptr) << c.rate;
        const auto& s = engine->state();
        EXPECT_EQ(s.hop, c.hop) << c.rate;
        // The transform spans four hops, keeps fft / 2 + 1 bins, and the reported latency is one
        // full transform.
        EXPECT_EQ(s.fft_size, 4 * c.hop);
        EXPECT_EQ(s.num_bins, 2 * c.hop + 1);
        EXPECT_EQ(s.overlap_factor, 4u);
        EXPECT_EQ(engine->latency(), 4 * c.hop);
        EXPECT_EQ(s.silence_limit, c.silenceLimit) << c.rate;
        EXPECT_DOUBLE_EQ(s.bin_width, c.rate / double(4 * c.hop));
        EXPECT_EQ(s.peak_bins, c.peakBins) << c.rate;
        EXPECT_EQ(s.picker.cepstrum_bins, c.cepstrumBins) << c.rate;
        EXPECT_EQ(s.low_band_filter.weighting.size(), s.num_bins);
        EXPECT_EQ(s.channel_states.size(), 2u);
        // Each channel's delay line holds three hops.
        EXPECT_EQ(s.channel_states[0].delay_line.at(0).size(), 3 * c.hop);
        // The advance for bin k over one hop is 2 pi k hop / fft = k pi / 2, so bin 3 advances 3
        // pi / 2.
        EXPECT_DOUBLE_EQ(s.phase_advance[3], 3 * 2 * M_PI * c.hop / double(4 * c.hop));
        for (const auto& sub : s.levels.subs)
            EXPECT_TRUE(std::isinf(sub.rms) && sub.rms < 0);
    }
}

TEST(Construction, RefusedRates)
{
    // n = 3 is a multiple but not a power of two; above 768 kHz the frames would take gigabytes
    // (48 kHz x 2^12 wants 4 M-sample hops); the others fail the rate rule itself.
    for (int rate : {0, -48000, 22050, 32000, 44099, 64000, 132300, 144000, 1411200, 1536000,
                     48000 << 12, 44100 << 15})
        EXPECT_EQ(makeEngine(rate, 2), nullptr) << rate;
    for (std::uint32_t rate : {705600u, 768000u})
        EXPECT_TRUE(supported_sample_rate(rate)) << rate;
    // rate_multiplier gives 3 for 144 kHz even though supported_sample_rate refuses it, and 0 for
    // 64 kHz and for 32 times the base rate. 705.6 and 768 kHz, 16 times the base rates, are
    // accepted.
    EXPECT_EQ(rate_multiplier(1536000), 0u);
    EXPECT_EQ(rate_multiplier(144000), 3u);
    EXPECT_EQ(rate_multiplier(64000), 0u);
    EXPECT_FALSE(supported_sample_rate(144000));
    EXPECT_TRUE(supported_sample_rate(384000));
}

TEST(Construction, LfeChannelMustExistWhenAnnounced)
{
    // For a six-channel engine, indices -1 and 6 lie outside channels 0 to 5.
    EXPECT_EQ(makeEngine(48000, 6, true, -1), nullptr);
    EXPECT_EQ(makeEngine(48000, 6, true, 6), nullptr);
    auto withLfe = makeEngine(48000, 6, true, 3);
    ASSERT_NE(withLfe, nullptr);
    EXPECT_EQ(withLfe->state().lfe_channel, 3u);

    auto withoutLfe = makeEngine(48000, 2, false, 99);
    ASSERT_NE(withoutLfe, nullptr);
    // Without an LFE the given index of 99 is ignored, and lfe_channel reads as the channel count,
    // 2.
    EXPECT_EQ(withoutLfe->state().lfe_channel, 2u);
}

TEST(Construction, ChannelCountsFromNoneToSixteen)
{
    auto none = makeEngine(48000, 0);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->state().channel_states.empty());
    EXPECT_TRUE(none->state().frame_set_a.empty());
    BufferView<float> empty;
    // A zero-channel engine still processes an empty view successfully.
    EXPECT_TRUE(none->process(empty));

    EXPECT_NE(makeEngine(48000, 16), nullptr);
    EXPECT_EQ(makeEngine(48000, 17), nullptr);
    EXPECT_EQ(makeEngine(48000, -1), nullptr);
}

TEST(Construction, RefusedAnalysisLimits)
{
    StaticParameters p;
    p.sample_rate = 48000;
    p.num_channels = 2;
    p.cepstrum_max_frequency = 24000;
    // A cepstrum limit of 24 kHz, the Nyquist frequency at 48 kHz, is refused.
    EXPECT_EQ(SubEngine::construct(p), nullptr);

    p.cepstrum_max_frequency = 1800;
    p.peak_max_frequency = 24000; // not searched at all, but still a working engine
    auto engine = SubEngine::construct(p);
    ASSERT_NE(engine, nullptr);
    // A peak limit at Nyquist is accepted but leaves no peak bins and an empty magnitude buffer.
    EXPECT_EQ(engine->state().peak_bins, 0u);
    EXPECT_TRUE(engine->state().magnitude.empty());
}

TEST(Construction, EnginesBuiltOnTwoThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::vector<bool> built(8, false);
    // Eight threads, alternating 96 kHz and 44.1 kHz, each build ten engines while the others do
    // the same.
    for (std::size_t i = 0; i < built.size(); ++i)
        threads.emplace_back([&built, i] {
            for (int k = 0; k < 10; ++k)
                built[i] = makeEngine(i % 2 ? 96000 : 44100, 2) != nullptr;
        });
    for (auto& t : threads)
        t.join();
    for (bool b : built)
        EXPECT_TRUE(b);
}

TEST(Construction, ResetReturnsToTheStartState)
{
    auto engine = makeEngine(48000, 2);
    zv::test::HostBlock block(2, 1500, 0.25f);
    ASSERT_TRUE(block.process(*engine, 1500));
    const auto& s = engine->state();
    EXPECT_EQ(s.set_flag, 1);
    // 1500 samples with a 1024-sample hop complete one frame, which flips the set flag and leaves
    // 1500 - 1024 = 476 samples in the next.
    EXPECT_EQ(s.frame_position, 1500u - 1024u);

    engine->reset();
    // Reset points the output back at set A and the input at set B, as at construction.
    EXPECT_EQ(s.output_set, &s.frame_set_a);
    EXPECT_EQ(s.input_set, &s.frame_set_b);
    EXPECT_EQ(s.frame_position, 0u);
    EXPECT_EQ(s.set_flag, 0);
    EXPECT_EQ(s.silence_state, 0);
    EXPECT_TRUE(s.previous_spectrum.empty());
    for (const auto* set : {&s.frame_set_a, &s.frame_set_b})
        for (const auto& channel : *set)
            for (double v : channel)
                ASSERT_EQ(v, 0.0);
    for (const auto& channel : s.channel_states)
        for (const auto& frame : channel.history.frames)
            for (double v : frame)
                ASSERT_EQ(v, 0.0);
}
