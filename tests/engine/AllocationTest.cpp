/*
 * Checks that mono, stereo and six-channel engines (the last with an LFE channel at index 3) can
 * alternate parameter updates with 512-sample processing and then reset without a single heap
 * allocation once everything is built.
 */
#include "engine/SubEngine.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HostBlock.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zv::corvane::v1;

TEST(Allocation, UpdateProcessAndResetAllocateNothing)
{
    for (int channels : {1, 2, 6})
    {
        auto engine = zv::test::makeEngine(48000, channels, channels == 6, 3);
        ASSERT_NE(engine, nullptr);
        zv::test::HostBlock block(static_cast<std::size_t>(channels), 4000);
        for (std::size_t i = 0; i < block.size(); ++i)
            for (auto& channel : block.channels)
                channel[i] = static_cast<float>(0.3 * std::sin(0.05 * double(i)));
        DynamicParameters changed;
        changed.sub_gain_db = {0.0f, -6.0f, -3.0f};
        changed.sat_gain_db = 0.0f;
        changed.crossover_frequency[2] = 150.0f;

        // The counter is created only after the engine, block and parameters exist, so the count
        // covers just the update, process and reset calls below.
        zv::test::AllocationCounter counter;
        for (int round = 0; round < 6; ++round)
        {
            // Odd rounds apply the changed parameters and even rounds the defaults, so each update
            // differs from the one before it.
            ASSERT_TRUE(engine->update(round % 2 ? changed : DynamicParameters{}));
            ASSERT_TRUE(block.process(*engine, 512));
        }
        engine->reset();
        EXPECT_EQ(counter.count(), 0u) << channels << " channels";
    }
}
