/*
 * Tests makeDynamicParameters, which turns a flat array of parameter values indexed by key, a
 * channel count and a bypass flag into a DynamicParameters record. The Mapping fixture starts each
 * test from the default values, lets it overwrite entries by key through operator[], and builds a
 * record with make(). expectSameRecord compares two records field by field, so most tests copy or
 * default-construct an expected record and override only the fields the case should change.
 * makeupFor recomputes the expected saturation makeup gain on its own, so a test does not read
 * that value back from the code under test.
 */
#include "core/EngineParameterMapping.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace zv::xq::corvane::v1;
using zv::corvane::v1::DynamicParameters;

namespace
{
// Decibel fields hold this value when their parameter sits at its floor; EXPECT_EQ compares it
// exactly, since infinities compare equal.
constexpr float minusInfinity = -std::numeric_limits<float>::infinity();

// Exact comparison, no tolerance; a DynamicParameters field not listed here is never checked by
// any test that relies on this helper.
void expectSameRecord(const DynamicParameters& a, const DynamicParameters& b)
{
    EXPECT_EQ(a.channel_weight, b.channel_weight);
    EXPECT_EQ(a.lowest_frequency, b.lowest_frequency);
    EXPECT_EQ(a.crossover_frequency, b.crossover_frequency);
    EXPECT_EQ(a.loudness_amount, b.loudness_amount);
    EXPECT_EQ(a.body, b.body);
    EXPECT_EQ(a.dynamics_mix, b.dynamics_mix);
    EXPECT_EQ(a.dynamics_floor, b.dynamics_floor);
    EXPECT_EQ(a.dynamics_ceiling, b.dynamics_ceiling);
    EXPECT_EQ(a.dynamics_ratio, b.dynamics_ratio);
    EXPECT_EQ(a.dry_cut_multiple, b.dry_cut_multiple);
    EXPECT_EQ(a.weighting_cutoff, b.weighting_cutoff);
    EXPECT_EQ(a.weighting_slope, b.weighting_slope);
    EXPECT_EQ(a.weighting_offset, b.weighting_offset);
    EXPECT_EQ(a.sat_input_gain_db, b.sat_input_gain_db);
    EXPECT_EQ(a.sat_split_frequency, b.sat_split_frequency);
    EXPECT_EQ(a.sat_split_q, b.sat_split_q);
    EXPECT_EQ(a.sat_color, b.sat_color);
    EXPECT_EQ(a.sat_knee_positive, b.sat_knee_positive);
    EXPECT_EQ(a.sat_knee_negative, b.sat_knee_negative);
    EXPECT_EQ(a.sat_makeup_db, b.sat_makeup_db);
    EXPECT_EQ(a.sat_filter, b.sat_filter);
    EXPECT_EQ(a.output_gain_db, b.output_gain_db);
    EXPECT_EQ(a.sub_gain_db, b.sub_gain_db);
    EXPECT_EQ(a.original_gain_db, b.original_gain_db);
    EXPECT_EQ(a.lfe_gain_db, b.lfe_gain_db);
    EXPECT_EQ(a.sat_gain_db, b.sat_gain_db);
    EXPECT_EQ(a.sat_drive, b.sat_drive);
    EXPECT_EQ(a.sub_drive, b.sub_drive);
    EXPECT_EQ(a.attack, b.attack);
    EXPECT_EQ(a.sub_mute, b.sub_mute);
    EXPECT_EQ(a.sat_mute, b.sat_mute);
    EXPECT_EQ(a.dry_mute, b.dry_mute);
    EXPECT_EQ(a.lfe_mute, b.lfe_mute);
    EXPECT_EQ(a.envelope_frequency, b.envelope_frequency);
    EXPECT_EQ(a.envelope_q, b.envelope_q);
    EXPECT_EQ(a.sub_lowpass_frequency, b.sub_lowpass_frequency);
    EXPECT_EQ(a.sub_lowpass_q, b.sub_lowpass_q);
}

// The sum in single precision, the logarithm in double.
float makeupFor(float satDrive, float subSum)
{
    // Sub sums below 1 are clamped to 1, so quiet subs weigh the same as none. For example,
    // makeupFor(1, 0) gives 0.6 * 1 + 0.35 * 1 = 0.95, and -20 * log10(0.95) is about 0.4455 dB,
    // the value checked after the default test's loop.
    const float argument = 0.6f * std::max(1.0f, subSum) + 0.35f * satDrive;
    return static_cast<float>(-20.0 * std::log10(static_cast<double>(argument)));
}

struct Mapping : ::testing::Test
{
    ParameterValues values = defaultParameterValues();
    // Keys are ints such as subGainA + x; the cast lets tests index the value array with them
    // directly.
    float& operator[](int key) { return values[static_cast<std::size_t>(key)]; }
    // Reads the fixture's current values on every call, so a test can change a value and call
    // make() again.
    DynamicParameters make(int channels = 2, bool bypass = false) const
    {
        return makeDynamicParameters(values, channels, bypass);
    }
};
} // namespace

TEST_F(Mapping, DefaultsGiveTheRecordTheyImply)
{
    DynamicParameters expected; // the fixed fields are the record's own defaults
    // At their defaults, the three sub gains and the saturation gain map to minus infinity, the
    // same result as a value at the -100 dB floor.
    expected.sub_gain_db = {minusInfinity, minusInfinity, minusInfinity};
    expected.sat_gain_db = minusInfinity;
    expected.dynamics_mix = {0.0f, 0.0f, 0.0f};
    expected.sat_drive = 1.0f;
    expected.weighting_cutoff = 109.5f;
    expected.sat_filter = {300.0f, 0.8f, 94.0f, 0.8f, 342.0f, 0.35f, -20.0f, 342.0f, 0.35f, 12.0f};
    expected.sat_makeup_db = makeupFor(1.0f, 0.0f);
    expected.lfe_gain_db = 0.0f; // post: 0 dB plus the original's 0 dB

    // The same expected record for 1 to 16 channels shows that the channel count changes nothing
    // while the channel-weight parameters keep their defaults.
    for (const int channels : {1, 2, 6, 16})
    {
        SCOPED_TRACE(channels);
        expectSameRecord(make(channels), expected);
    }
    EXPECT_NEAR(expected.sat_makeup_db, 0.4455f, 1e-4f);
}

TEST_F(Mapping, FillsEachSubFromItsOwnParameters)
{
    // Index x means sub A, B or C; the loop relies on the keys for B and C being A's key plus 1
    // and 2.
    const float xover[3] = {40, 80, 150}, drive[3] = {10, 20, 30}, dynamics[3] = {25, 50, 75},
                body[3] = {60, 30, 0}, attack[3] = {20, 40, 80}, mute[3] = {0, 0.3f, 1};
    for (int x = 0; x < 3; ++x)
    {
        (*this)[subXoverA + x] = xover[x];
        (*this)[subDriveA + x] = drive[x];
        (*this)[subDynamicsA + x] = dynamics[x];
        (*this)[subBodyA + x] = body[x];
        (*this)[subAttackA + x] = attack[x];
        (*this)[subMuteA + x] = mute[x];
    }
    (*this)[subGainA] = -3.0f;
    (*this)[subGainB] = -99.9f;
    (*this)[subLowestFreq] = 12.5f;
    (*this)[satColor] = 40.0f;
    (*this)[satLowpass] = 432.1f;
    (*this)[satDrive] = 50.0f;
    (*this)[satMute] = 1.0f;

    const DynamicParameters p = make();
    EXPECT_EQ(p.crossover_frequency, (std::array<float, 3>{40, 80, 150}));
    // Sub C keeps its default gain and so maps to minus infinity, while -99.9 sits just above the
    // floor and passes through unchanged.
    EXPECT_EQ(p.sub_gain_db, (std::array<float, 3>{-3.0f, -99.9f, minusInfinity}));
    EXPECT_EQ(p.lowest_frequency, 12.5f);
    for (std::size_t x = 0; x < 3; ++x)
    {
        SCOPED_TRACE(x);
        // The dynamics percentage is inverted into a mix: 25 gives 0.75 and 75 gives 0.25.
        EXPECT_FLOAT_EQ(p.dynamics_mix[x], 1.0f - dynamics[x] / 100.0f);
        EXPECT_FLOAT_EQ(p.attack[x], attack[x] / 100.0f);
        // Body is measured from attack, so it can go negative: sub C, with body 0 and attack 80,
        // gives -0.8.
        EXPECT_FLOAT_EQ(p.body[x], (body[x] - attack[x]) / 100.0f);
        // For example, attack 20 gives an envelope frequency of 10 + 2 = 12.
        EXPECT_FLOAT_EQ(p.envelope_frequency[x], 10.0f + attack[x] / 10.0f);
    }
    // Drive values 10, 20 and 30 give 0.3, 1 and 3, so sub drive does not scale in proportion to
    // its parameter.
    EXPECT_FLOAT_EQ(p.sub_drive[0], 0.3f);
    EXPECT_FLOAT_EQ(p.sub_drive[1], 1.0f);
    EXPECT_FLOAT_EQ(p.sub_drive[2], 3.0f);
    // A mute value of 0.3 already counts as muted, not only 1.
    EXPECT_EQ(p.sub_mute, (std::array<bool, 3>{false, true, true}));
    EXPECT_TRUE(p.sat_mute);
    EXPECT_FALSE(p.dry_mute);
    EXPECT_FLOAT_EQ(p.sat_color, 0.4f);
    // 1 + 0.17 * 50 = 9.5, the same saturation drive formula the makeup test uses.
    EXPECT_FLOAT_EQ(p.sat_drive, 9.5f);
    EXPECT_FLOAT_EQ(p.weighting_cutoff, 127.5f);
    EXPECT_EQ(p.sat_filter, (std::array<float, 10>{432.1f, 0.8f, 130.0f, 0.8f, 450.0f, 0.35f,
                                                   -20.0f, 450.0f, 0.35f, 12.0f}));
}

TEST_F(Mapping, DecibelsAtTheFloorBecomeSilence)
{
    (*this)[lfePrePostSwitch] = 0.0f; // the LFE gain on its own
    // Each case pairs a decibel parameter's key with an accessor for the field it drives, so one
    // loop covers all seven.
    const struct
    {
        int key;
        std::function<float(const DynamicParameters&)> field;
    } cases[] = {
        {subGainA, [](const DynamicParameters& p) { return p.sub_gain_db[0]; }},
        {subGainB, [](const DynamicParameters& p) { return p.sub_gain_db[1]; }},
        {subGainC, [](const DynamicParameters& p) { return p.sub_gain_db[2]; }},
        {satGain, [](const DynamicParameters& p) { return p.sat_gain_db; }},
        {originalGain, [](const DynamicParameters& p) { return p.original_gain_db; }},
        {outputGain, [](const DynamicParameters& p) { return p.output_gain_db; }},
        {lfeGain, [](const DynamicParameters& p) { return p.lfe_gain_db; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(parameterDefinitions()[std::size_t(c.key)].identifier);
        // Restored at the end of the loop, so each case starts from the values the others saw.
        const float saved = (*this)[c.key];
        (*this)[c.key] = -100.0f;
        // -100 is the floor; mapping it to minus infinity makes pow(10, x / 20) exactly 0, which
        // gives true silence.
        EXPECT_EQ(c.field(make()), minusInfinity);
        EXPECT_EQ(std::pow(10.0f, c.field(make()) / 20.0f), 0.0f);
        (*this)[c.key] = -99.9f;
        EXPECT_EQ(c.field(make()), -99.9f);
        (*this)[c.key] = 6.0f;
        EXPECT_EQ(c.field(make()), 6.0f);
        (*this)[c.key] = saved;
    }
}

TEST_F(Mapping, PrePostSwitchDecidesTheLfeGainAndMute)
{
    (*this)[lfeGain] = -6.0f;
    (*this)[originalGain] = -3.0f;
    (*this)[dryMute] = 1.0f;
    const struct
    {
        float position;
        bool post;
    } cases[] = {{0.0f, false}, {1.0f, true},  {0.7f, false},        {-0.5f, false},
                 {2.5f, true},  {-1.0f, true}, {std::nanf(""), true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.position);
        (*this)[lfePrePostSwitch] = c.position;
        const DynamicParameters p = make();
        // Post adds the original gain, so -6 + -3 = -9; pre uses the LFE gain alone.
        EXPECT_EQ(p.lfe_gain_db, c.post ? -9.0f : -6.0f);
        // LFE mute follows post only while dry mute is on; the check after the loop shows that
        // post with dry unmuted leaves the LFE unmuted.
        EXPECT_EQ(p.lfe_mute, c.post);
        EXPECT_TRUE(p.dry_mute);
        EXPECT_EQ(p.original_gain_db, -3.0f);
    }

    (*this)[dryMute] = 0.0f;
    (*this)[lfePrePostSwitch] = 1.0f;
    EXPECT_FALSE(make().lfe_mute);
    (*this)[originalGain] = -100.0f;
    // In post, either gain at its floor gives minus infinity, not a finite sum.
    EXPECT_EQ(make().lfe_gain_db, minusInfinity);
    (*this)[originalGain] = 0.0f;
    (*this)[lfeGain] = -100.0f;
    EXPECT_EQ(make().lfe_gain_db, minusInfinity);
}

TEST_F(Mapping, MakeupGainFollowsSubsAndDrive)
{
    (*this)[satDrive] = 40.0f; // 1 + 0.17 * 40
    (*this)[subDriveA] = (*this)[subDriveB] = (*this)[subDriveC] = 100.0f;
    // Saturation drive is 7.8, so the argument is 0.6 * 1 + 0.35 * 7.8 = 3.33. The subs are still
    // at their silent default gains, so they add nothing.
    EXPECT_FLOAT_EQ(make().sat_makeup_db, makeupFor(7.8f, 0.0f)) << "silent subs add nothing";

    // Sub A at -6 dB driven by 1.5: below 1 the sum does not count.
    (*this)[subDriveA] = 50.0f;
    (*this)[subGainA] = -6.0f;
    EXPECT_FLOAT_EQ(make().sat_makeup_db, makeupFor(7.8f, 0.0f));

    (*this)[subGainA] = (*this)[subGainB] = (*this)[subGainC] = 0.0f;
    (*this)[subDriveA] = 100.0f;
    // With all subs at 0 dB, the three contributions add to 16.5, above 1, so the clamp in
    // makeupFor no longer applies.
    const float sum = 0.5f * 3.0f + 5.0f + 10.0f;
    EXPECT_FLOAT_EQ(make().sat_makeup_db, makeupFor(7.8f, sum));

    (*this)[subGainB] = -100.0f; // a silent sub drops out of the sum
    // Sub B's share of the sum is the 5.0 term.
    EXPECT_FLOAT_EQ(make().sat_makeup_db, makeupFor(7.8f, sum - 5.0f));
}

TEST_F(Mapping, ChannelWeightsOnlyBelowTheOutputChannelCount)
{
    // lfeMix1 to lfeMix16 are consecutive keys, set here to 0, 5, ... 75 percent.
    for (int i = 0; i < 16; ++i)
        (*this)[lfeMix1 + i] = static_cast<float>(5 * i);

    const struct
    {
        int channels;
        int fromParameters;
    } cases[] = {{0, 0}, {-3, 0}, {1, 1}, {3, 3}, {6, 6}, {16, 16}, {40, 16}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.channels);
        const DynamicParameters p = make(c.channels);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(p.channel_weight[std::size_t(i)],
                      i < c.fromParameters ? static_cast<float>(5 * i) / 100.0f : 1.0f)
                << "channel " << i;
    }
}

TEST_F(Mapping, BypassSilencesTheAddedSignalsAndLeavesTheRest)
{
    (*this)[subGainA] = -4.0f;
    (*this)[subGainB] = -5.0f;
    (*this)[subGainC] = -6.0f;
    (*this)[subDriveC] = 60.0f;
    (*this)[satGain] = -6.0f;
    (*this)[satDrive] = 30.0f;
    (*this)[originalGain] = -2.0f;
    (*this)[outputGain] = -1.0f;
    (*this)[lfeGain] = 3.0f;
    (*this)[dryMute] = 1.0f;
    (*this)[subMuteB] = 1.0f;
    (*this)[lfeMix1 + 1] = 20.0f;

    const DynamicParameters normal = make(6, false);
    DynamicParameters expected = normal;
    // Bypass silences the sub and saturation gains, sets the output, original and LFE gains to 0
    // dB, and clears the dry and LFE mutes; every other field, including sub mutes and channel
    // weights, matches the normal record.
    expected.sub_gain_db = {minusInfinity, minusInfinity, minusInfinity};
    expected.sat_gain_db = minusInfinity;
    expected.output_gain_db = expected.original_gain_db = expected.lfe_gain_db = 0.0f;
    expected.dry_mute = expected.lfe_mute = false;

    const DynamicParameters bypassed = make(6, true);
    expectSameRecord(bypassed, expected);
    // Makeup still counts sub C, driven and at -6 dB, so it differs from a drive-only value and
    // equals the unbypassed makeup.
    EXPECT_NE(bypassed.sat_makeup_db, makeupFor(1.0f + 0.17f * 30.0f, 0.0f)) << "subs still count";
    EXPECT_EQ(bypassed.sat_makeup_db, normal.sat_makeup_db);
}

TEST_F(Mapping, AValueThatIsNotFiniteCountsAsTheDefault)
{
    for (const auto& definition : parameterDefinitions())
        for (const float bad : {std::numeric_limits<float>::quiet_NaN(), minusInfinity, -minusInfinity})
        {
            SCOPED_TRACE(definition.identifier);
            // Reset on every pass, so exactly one entry is non-finite at a time.
            values = defaultParameterValues();
            (*this)[definition.key] = bad;
            // NaN and both infinities must each yield the same record as the untouched defaults.
            expectSameRecord(make(6), makeDynamicParameters(defaultParameterValues(), 6, false));
        }
}

TEST_F(Mapping, AllocatesNothing)
{
    (*this)[subGainA] = -3.0f;
    // Counts allocations from here until count() is read; the rounds cover channel counts 0, 5, 10
    // and 15 and both bypass states.
    zv::test::AllocationCounter counter;
    float sink = 0.0f;
    for (int round = 0; round < 4; ++round)
        sink += makeDynamicParameters(values, round * 5, round % 2 == 1).sat_makeup_db;
    EXPECT_EQ(counter.count(), 0u);
    // Summing and checking the makeup gives every call a result that is used.
    EXPECT_TRUE(std::isfinite(sink));
}
