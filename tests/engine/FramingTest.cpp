/*
 * Drives the sub engine through host blocks of varying size and reads its framing state after each
 * process call: frame_position, silence_state, zero_run and set_flag. Leading silence is skipped,
 * so the first hop starts at the first signal sample. Frames complete at every hop whatever the
 * block size, and output arrives one latency later. A run of zeros reaching silence_limit returns
 * the gate to idle. Each check depends on how many samples that one call took, so the block
 * lengths and signal positions are chosen exactly.
 */
#include "engine/SubEngine.h"
#include "engine/SubEngineState.h"
#include "tests/support/HostBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace zv::corvane::v1;
using zv::test::HostBlock;
using zv::test::makeEngine;

namespace
{
// The engine's hop at these rates; ImpulseComesOutOneLatencyLater asserts the latency is four of
// these.
constexpr std::size_t hop = 1024;

// Uniform noise in -0.5 to 0.5, seeded, so that every engine in a test sees identical input.
HostBlock noise(std::size_t channels, std::size_t samples, unsigned seed)
{
    HostBlock block(channels, samples);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    for (auto& channel : block.channels)
        for (auto& v : channel)
            v = d(rng);
    return block;
}
} // namespace

TEST(Framing, IdleEngineLeavesLeadingSilenceUntouched)
{
    auto engine = makeEngine(48000, 2);
    HostBlock silence(2, 4096);
    ASSERT_TRUE(engine->process(silence.view()));
    // No sample counted as signal, so the gate stays idle and no frame position advances.
    EXPECT_EQ(engine->state().frame_position, 0u);
    EXPECT_EQ(engine->state().silence_state, 0);

    // Samples before the first signal are neither taken nor written; the hop starts at it.
    HostBlock block(2, 1000, 7.0f);
    for (std::size_t i = 0; i < 100; ++i)
        block.channels[0][i] = block.channels[1][i] = (i % 2 ? -0.0f : 0.0f);
    ASSERT_TRUE(engine->process(block.view()));
    // 1000 samples minus the 100 silent ones gives the 900 taken after the first signal.
    EXPECT_EQ(engine->state().frame_position, 900u);
    EXPECT_EQ(engine->state().silence_state, 1);
    for (std::size_t i = 0; i < 100; ++i)
        ASSERT_EQ(std::signbit(block.channels[0][i]), i % 2 == 1);
    // Until a full latency has passed the engine hands back silence in place of the input.
    for (std::size_t i = 100; i < 1000; ++i)
        ASSERT_EQ(block.channels[0][i], 0.0f) << "the first hop of output is silence";
}

TEST(Framing, OneChannelOrANaNIsEnoughToCountAsSignal)
{
    // A NaN compares unequal to zero, so it opens the gate just as a real sample does.
    for (float signal : {0.5f, std::numeric_limits<float>::quiet_NaN()})
    {
        auto engine = makeEngine(48000, 2);
        HostBlock block(2, 10);
        block.channels[1][4] = signal;
        ASSERT_TRUE(engine->process(block.view()));
        EXPECT_EQ(engine->state().silence_state, 1);
        // The signal sits at sample 4 of 10, so the hop takes samples 4 to 9: six in all.
        EXPECT_EQ(engine->state().frame_position, 6u);
        // Samples 5 to 9 follow the signal, giving a zero run of five.
        EXPECT_EQ(engine->state().zero_run, 5u) << "the signal sample resets the run";
    }
}

TEST(Framing, ImpulseComesOutOneLatencyLater)
{
    // Sizes from one sample up to more than a hop, so a frame ends inside a block, on its edge or
    // across several blocks.
    for (std::size_t blockSize : {std::size_t{1}, std::size_t{64}, std::size_t{1000}, std::size_t{5000}})
    {
        auto engine = zv::test::makeTransparentEngine(48000, 2);
        const std::size_t latency = engine->latency();
        ASSERT_EQ(latency, 4 * hop);
        HostBlock block(2, 6 * hop);
        block.channels[0][10] = 1.0f;
        block.channels[1][10] = -0.5f;
        block.channels[1][11] = 0.25f;
        ASSERT_TRUE(block.process(*engine, blockSize));
        // The hop started at the impulse (sample 10), so it leaves a latency after it.
        for (std::size_t i = 0; i < block.size(); ++i)
        {
            const float left = i == 10 + latency ? 1.0f : 0.0f;
            const float right = i == 10 + latency ? -0.5f : i == 11 + latency ? 0.25f : 0.0f;
            // Before sample 10 the block stays as it was (zeros); from there on only the delayed
            // impulse appears.
            ASSERT_EQ(block.channels[0][i], i < 10 ? 0.0f : left) << blockSize << " " << i;
            ASSERT_EQ(block.channels[1][i], i < 10 ? 0.0f : right) << blockSize << " " << i;
        }
    }
}

TEST(Framing, BlockSizeDoesNotChangeTheOutput)
{
    const HostBlock input = noise(3, 20000, 3);
    std::vector<std::vector<float>> reference;
    // The first size processes the whole input in one block and becomes the reference; 4097 splits
    // hops unevenly.
    for (std::size_t blockSize : {8192, 1, 64, 512, 1000, 1024, 4097})
    {
        auto engine = makeEngine(44100, 3, true, 2);
        HostBlock block = input;
        ASSERT_TRUE(block.process(*engine, blockSize));
        if (reference.empty())
            reference = block.channels;
        else
            ASSERT_EQ(block.channels, reference) << blockSize;
    }
}

TEST(Framing, LongBlocksCompleteSeveralFramesAndShortOnesOnlyAtTheHop)
{
    auto engine = makeEngine(48000, 1);
    HostBlock block = noise(1, 5000, 4);
    ASSERT_TRUE(engine->process(block.view()));
    // 5000 samples complete four hops and leave 5000 - 4 * 1024 = 904 into the next.
    EXPECT_EQ(engine->state().frame_position, 5000u % hop);
    // set_flag follows the parity of completed frames: four frames give 0 here, one frame gives 1
    // below.
    EXPECT_EQ(engine->state().set_flag, int((5000 / hop) % 2));

    auto single = makeEngine(48000, 1);
    HostBlock one(1, 1, 0.1f);
    // One hop minus one single-sample calls must not complete a frame; the next call does.
    for (std::size_t i = 1; i < hop; ++i)
    {
        ASSERT_TRUE(single->process(one.view()));
        ASSERT_EQ(single->state().set_flag, 0);
    }
    ASSERT_TRUE(single->process(one.view()));
    EXPECT_EQ(single->state().set_flag, 1);
    EXPECT_EQ(single->state().frame_position, 0u);
}

TEST(Framing, NullChannelsReadAsSilenceAndAreNotWritten)
{
    auto engine = zv::test::makeTransparentEngine(48000, 2);
    HostBlock block(2, 4 * hop, 0.5f);
    auto view = block.view();
    view.channel_data[1] = nullptr;
    ASSERT_TRUE(engine->process(view));
    // The null channel's storage is never written, so it keeps its 0.5.
    for (float v : block.channels[1])
        ASSERT_EQ(v, 0.5f);

    // The frames that took the null channel hand it out as zeros.
    HostBlock next(2, hop, 0.0f);
    // The 9s must be overwritten: this block's output is the hop taken four hops earlier, when the
    // channel was null and read as zeros.
    next.channels[1].assign(hop, 9.0f);
    ASSERT_TRUE(engine->process(next.view()));
    for (float v : next.channels[1])
        ASSERT_EQ(v, 0.0f);
    for (float v : next.channels[0])
        ASSERT_EQ(v, 0.5f);
}

TEST(Framing, ChannelMismatchTouchesNothing)
{
    auto engine = makeEngine(48000, 2);
    HostBlock block(3, 256, 0.3f);
    EXPECT_FALSE(engine->process(block.view()));
    for (const auto& channel : block.channels)
        for (float v : channel)
            ASSERT_EQ(v, 0.3f);
    // The mismatch is refused before any sample is read, so the gate stays idle.
    EXPECT_EQ(engine->state().silence_state, 0);
}

TEST(Framing, SilenceGateResetsExactlyAtTheLimit)
{
    for (bool lateSignal : {false, true})
    {
        auto engine = makeEngine(48000, 2);
        const std::uint64_t limit = engine->state().silence_limit;
        HostBlock start(2, 1, 0.5f);
        // One sample of signal opens the gate with an empty zero run.
        ASSERT_TRUE(engine->process(start.view()));
        ASSERT_EQ(engine->state().zero_run, 0u);

        HostBlock zeros(2, limit + 5);
        if (lateSignal)
            zeros.channels[0][limit - 1] = 0.01f; // one position before the run would complete
        // Only the first limit samples are passed in, so the run reaches the limit exactly on the
        // block's last sample.
        ASSERT_TRUE(engine->process(zeros.view(0, limit)));
        if (!lateSignal)
        {
            EXPECT_EQ(engine->state().silence_state, 0) << "reset after the limit's last sample";
            EXPECT_EQ(engine->state().frame_position, 0u);
        }
        else
        {
            EXPECT_EQ(engine->state().silence_state, 1);
            // The signal is the last sample processed, so no zeros follow it.
            EXPECT_EQ(engine->state().zero_run, 0u);
        }
    }
}

TEST(Framing, NaNKeepsTheGateOpen)
{
    auto engine = makeEngine(48000, 1);
    const std::uint64_t limit = engine->state().silence_limit;
    HostBlock block(1, limit + 10);
    block.channels[0][0] = 0.5f;
    block.channels[0][limit / 2] = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(engine->process(block.view()));
    EXPECT_EQ(engine->state().silence_state, 1);
    // The run restarts after the NaN at limit / 2 and counts the remaining limit + 10 - limit / 2
    // - 1 samples, which is less than the limit.
    EXPECT_EQ(engine->state().zero_run, limit + 10 - limit / 2 - 1);
}
