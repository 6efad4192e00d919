/*
 * Checks that LevelExchange starts with every value at minus infinity, and that read, racing a
 * writer thread that publishes whole records and now and then silence, always returns a copy whose
 * values all agree.
 */
#include "core/LevelExchange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using zv::corvane::v1::LevelSnapshot;
using zv::xq::corvane::v1::LevelExchange;

TEST(LevelExchange, StartsSilentAndHandsOverWholeRecords)
{
    LevelExchange exchange;
    for (std::size_t i = 0; i < LevelSnapshot::num_values; ++i)
        ASSERT_EQ(exchange.read().value(i), -std::numeric_limits<float>::infinity());

    // Every record the writer publishes holds one number in all 102 places; a reader racing it
    // must never see two numbers in one copy.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        LevelSnapshot levels;
        for (int round = 1; round <= 200000; ++round)
        {
            for (std::size_t i = 0; i < LevelSnapshot::num_values; ++i)
                levels.set_value(i, float(round));
            exchange.publish(levels);
            if (round % 5000 == 1)
                exchange.publishSilence();
        }
        done = true;
    });
    std::size_t reads = 0;
    bool torn = false;
    // The reader keeps going until the writer is done and at least 1000 copies were taken, so even
    // a fast writer faces enough racing reads.
    while (!done || reads < 1000)
    {
        const LevelSnapshot copy = exchange.read();
        for (std::size_t i = 1; i < LevelSnapshot::num_values; ++i)
            torn = torn || !(copy.value(i) == copy.value(0));
        ++reads;
    }
    writer.join();
    EXPECT_FALSE(torn) << "after " << reads << " reads";
    // The last silence comes at round 195001 and the final publish at round 200000, so the final
    // read holds 200000.
    EXPECT_EQ(exchange.read().value(101), 200000.0f);
}
