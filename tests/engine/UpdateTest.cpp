/*
 * Drives SubEngine::update with a parameter record and inspects the resulting state of a 48 kHz
 * stereo engine. It checks the weighting table at a worked example. It checks that an identical
 * record rebuilds nothing while one changed field rebuilds only what depends on it. It checks that
 * a refused value stops the update part way, and how gains, mutes and channel weights become ramp
 * targets.
 */
#include "engine/SubEngine.h"
#include "engine/SubEngineState.h"
#include "tests/support/HostBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zv::corvane::v1;
using zv::test::makeEngine;

namespace
{
// Tests poke sentinels into the engine's state to see what an update rebuilds.
SubEngineState& mutableState(SubEngine& engine)
{
    // state() hands out a const reference; casting that away lets the tests write sentinel values
    // that any rebuild would overwrite.
    return const_cast<SubEngineState&>(engine.state());
}

DynamicParameters driverLike()
{
    DynamicParameters d;
    d.crossover_frequency = {36.0f, 72.0f, 114.0f};
    // (114 − 105) × 0.5 + 105 = 109.5, the corner the weighting test expects.
    d.weighting_cutoff = (114.0f - 105.0f) * 0.5f + 105.0f;
    d.sat_filter = {300.0f, 0.8f, 94.0f, 0.8f, 342.0f, 0.35f, -20.0f, 342.0f, 0.35f, 12.0f};
    return d;
}
} // namespace

TEST(Update, WeightingTableAtTheWorkedExample)
{
    auto engine = makeEngine(48000, 2);
    ASSERT_TRUE(engine->update(driverLike()));
    const auto& filter = engine->state().low_band_filter;
    const double width = engine->state().bin_width;
    // The record's single-precision values, widened.
    const double corner = double(109.5f);
    // 1.85 / 109.5 + 0.065 ≈ 0.0819, the slope of h against frequency.
    const double s = double(1.85f) / corner + double(0.065f);
    ASSERT_NEAR(s, 0.0819, 1e-4);

    for (std::size_t k = 0; k < filter.weighting.size(); ++k)
    {
        const double x = double(k) * width;
        // At 88.35, h = 0.0819 × (88.35 − 109.5) + √3 ≈ 0, so the curve meets the flat region at
        // unity. At 232.8, h ≈ 11.8, or about −140 dB, where the table is cut to zero.
        if (x <= 88.35)
            ASSERT_EQ(filter.weighting[k], 1.0) << x;
        else if (x >= 232.8)
            ASSERT_EQ(filter.weighting[k], 0.0) << x;
        else
        {
            // The attenuation in dB is h², so the linear gain is 10^(−h²/20).
            const double h = s * (x - corner) + std::sqrt(3.0);
            ASSERT_NEAR(filter.weighting[k], std::pow(10.0, -h * h / 20.0), 1e-12) << x;
        }
    }
    // 3 dB down at the corner itself.
    const double h = std::sqrt(3.0);
    EXPECT_NEAR(std::pow(10.0, -h * h / 20.0), 0.708, 1e-3);
}

TEST(Update, IdenticalRecordRebuildsNothingAndKeepsFilterStates)
{
    auto engine = makeEngine(48000, 2);
    const DynamicParameters d = driverLike();
    ASSERT_TRUE(engine->update(d));

    auto& s = mutableState(*engine);
    s.low_band_filter.weighting[40] = 123.0;
    s.saturator.envelope_filter.b0 = 7.0;
    // envelope_state and stage_states are running filter states; keeping them shows that an
    // identical update does not reset the audio path.
    s.saturator.envelope_state[1].s1 = 0.5;
    s.saturation_filter.highpass.b0 = 9.0;
    s.saturation_filter.lowpass_current.b1 = 11.0;
    s.saturation_filter.stage_states[0][2].s2 = -0.25;

    ASSERT_TRUE(engine->update(d));
    EXPECT_EQ(s.low_band_filter.weighting[40], 123.0);
    EXPECT_EQ(s.saturator.envelope_filter.b0, 7.0);
    EXPECT_EQ(s.saturator.envelope_state[1].s1, 0.5);
    EXPECT_EQ(s.saturation_filter.highpass.b0, 9.0);
    EXPECT_EQ(s.saturation_filter.lowpass_current.b1, 11.0);
    EXPECT_EQ(s.saturation_filter.stage_states[0][2].s2, -0.25);

    // One changed input rebuilds just what depends on it.
    DynamicParameters moved = d;
    moved.weighting_cutoff = 120.0f;
    ASSERT_TRUE(engine->update(moved));
    // The table is rebuilt from the new cutoff, while the saturation filter, which does not depend
    // on it, keeps its sentinel.
    EXPECT_NE(s.low_band_filter.weighting[40], 123.0);
    EXPECT_EQ(s.saturation_filter.highpass.b0, 9.0);
}

TEST(Update, RefusedSplitQStopsAfterTheWeightingTable)
{
    auto engine = makeEngine(48000, 2);
    DynamicParameters refused = driverLike();
    refused.sat_split_q = 0.0f;
    refused.weighting_cutoff = 150.0f;
    refused.output_gain_db = -6.0f;
    refused.crossover_frequency[0] = 50.0f;
    refused.sat_filter[0] = 500.0f;

    const auto& s = engine->state();
    // The design values are copied before the update so that equality can show step 7 never ran.
    const auto before = s.saturation_filter.design_values;
    EXPECT_FALSE(engine->update(refused));
    EXPECT_EQ(s.picker.crossover[0], 50.0);           // step 1 took effect
    EXPECT_EQ(s.low_band_filter.corner, 150.0);       // step 4 took effect
    EXPECT_EQ(s.output_gain.target, 1.0);             // step 8 did not run
    EXPECT_EQ(s.saturation_filter.design_values, before); // nor step 7
    EXPECT_EQ(s.saturator.envelope_design.q, double(0.7f)); // nor step 5

    refused.sat_split_q = 0.7f;
    EXPECT_TRUE(engine->update(refused));
    // The expected target is 10^(−0.3) ≈ 0.501, computed in float and widened to double.
    EXPECT_DOUBLE_EQ(s.output_gain.target, std::pow(10.0f, -6.0f * 0.05f));
}

TEST(Update, GainsMutesAndChannelWeights)
{
    auto engine = makeEngine(48000, 2);
    DynamicParameters d = driverLike();
    d.sub_gain_db = {-std::numeric_limits<float>::infinity(), 0.0f, -6.0f};
    d.sat_gain_db = -std::numeric_limits<float>::infinity();
    d.dry_mute = true;
    d.sub_mute = {false, true, false};
    d.channel_weight[0] = 1.0f;
    d.channel_weight[1] = 0.5f;
    ASSERT_TRUE(engine->update(d));

    const auto& s = engine->state();
    // A gain of minus infinity dB maps to exactly 0, and 0 dB maps to exactly 1.
    EXPECT_EQ(s.sub_gain[0], 0.0);
    EXPECT_EQ(s.sub_gain[1], 1.0);
    // The comparison is exact against a float pow widened to double, so the −6 dB gain must come
    // out as that float value.
    EXPECT_EQ(s.sub_gain[2], double(std::pow(10.0f, -0.3f)));
    EXPECT_EQ(s.sat_gain.target, 0.0);
    EXPECT_EQ(s.dry_enable.target, 0.0);
    EXPECT_EQ(s.lfe_enable.target, 1.0);
    EXPECT_EQ(s.sub_enable[1].target, 0.0);
    EXPECT_EQ(s.sub_enable[0].target, 1.0);
    // Each target is half the weight given: 1.0 becomes 0.5 and 0.5 becomes 0.25. Channel 15, not
    // set here, also gets 0.5.
    EXPECT_EQ(s.channel_weight_ramp[0].target, 0.5);
    EXPECT_EQ(s.channel_weight_ramp[1].target, 0.25);
    EXPECT_EQ(s.channel_weight_ramp[15].target, 0.5); // no channel reads it, but it is set
    // Targets only: the current values move at the next frame (or jump at reset).
    EXPECT_EQ(s.dry_enable.current, 1.0);
    // reset moves each current value to its target at once.
    engine->reset();
    EXPECT_EQ(s.dry_enable.current, 0.0);
}
