/*
 * Pins the parameter table to exact values: each key's identifier and host name in creation order,
 * each group's range, step, default, label and decibel flag, the normalised defaults hosts see,
 * lookup by identifier, and snapping of plain values to the step. The expected data are written
 * out in full rather than taken from the table, so any edit to the table must be matched in these
 * lists.
 */
#include "core/ParameterTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace zv::xq::corvane::v1;

namespace
{
// Indexes the definitions by key, which relies on entry k having key k, as the first test checks.
const ParameterDefinition& definitionOf(int key)
{
    return parameterDefinitions()[static_cast<std::size_t>(key)];
}
} // namespace

// The identifiers are the stored-state format and the names what hosts show: spelled exactly,
// in creation order, and reachable through the named keys.
TEST(ParameterTable, IdentifiersAndNamesInKeyOrder)
{
    struct Row
    {
        int key;
        const char* identifier;
        const char* name;
    };
    std::vector<Row> rows = {
        {subXoverA, "sub_Xover_A", "SubA Xover"},
        {subXoverB, "sub_Xover_B", "SubB Xover"},
        {subXoverC, "sub_Xover_C", "SubC Xover"},
        {subGainA, "sub_gain_dB_A", "SubA Gain"},
        {subGainB, "sub_gain_dB_B", "SubB Gain"},
        {subGainC, "sub_gain_dB_C", "SubC Gain"},
        {subDriveA, "sub_drive_A", "SubA drive"},
        {subDriveB, "sub_drive_B", "SubB drive"},
        {subDriveC, "sub_drive_C", "SubC drive"},
        {subDynamicsA, "sub_dynamicsA", "Sub Dynamics A"},
        {subDynamicsB, "sub_dynamicsB", "Sub Dynamics B"},
        {subDynamicsC, "sub_dynamicsC", "Sub Dynamics C"},
        {subBodyA, "sub_bodyA", "Sub Body A"},
        {subBodyB, "sub_bodyB", "Sub Body B"},
        {subBodyC, "sub_bodyC", "Sub Body C"},
        {satGain, "sat_gain_dB", "Sat Gain"},
        {satDrive, "sat_drive", "Sat drive"},
        {satColor, "sat_color", "Sat Color"},
        {satLowpass, "sat_lowpass", "Sat Lowpass"},
        {originalGain, "original_gain_dB", "Original Gain"},
        {outputGain, "output_gain_dB", "Output Gain"},
        {subMuteA, "sub_mute_A", "Sub Mute A"},
        {subMuteB, "sub_mute_B", "Sub Mute B"},
        {subMuteC, "sub_mute_C", "Sub Mute C"},
        {satMute, "sat_mute", "Sat Mute"},
        {dryMute, "dry_mute", "Dry Mute"},
        {subAttackA, "sub_attackA", "Attack for sub A"},
        {subAttackB, "sub_attackB", "Attack for sub B"},
        {subAttackC, "sub_attackC", "Attack for sub C"},
        {subLowestFreq, "sub_lowest_freq", "SubA Lower Freq"},
        {lfeGain, "lfe_gain_dB", "LFE Channel gain"},
        {lfePrePostSwitch, "lfe_gain_pre_post_switch", "LFE Pre-Post Switch"},
    };
    // All strings are built before any c_str() is taken, so the pointers the rows hold stay valid
    // while these vectors live.
    std::vector<std::string> mixIdentifiers, mixNames;
    // Mix identifiers and names count from 1 to 16, while the keys run from lfeMix1 to lfeMix1 +
    // 15.
    for (int i = 1; i <= 16; ++i)
    {
        mixIdentifiers.push_back("LFE_mix_" + std::to_string(i));
        mixNames.push_back("LFE Downmix " + std::to_string(i));
    }
    for (int i = 0; i < 16; ++i)
        rows.push_back({lfeMix1 + i, mixIdentifiers[std::size_t(i)].c_str(),
                        mixNames[std::size_t(i)].c_str()});

    // Both counts must match before the loop, or rows[k] and definitionOf(k) could read past the
    // end.
    ASSERT_EQ(rows.size(), std::size_t(numParameters));
    ASSERT_EQ(parameterDefinitions().size(), std::size_t(numParameters));
    for (int k = 0; k < numParameters; ++k)
    {
        const Row& row = rows[std::size_t(k)];
        EXPECT_EQ(row.key, k) << row.identifier;
        EXPECT_EQ(definitionOf(k).key, k);
        EXPECT_STREQ(definitionOf(k).identifier, row.identifier) << "key " << k;
        EXPECT_STREQ(definitionOf(k).name, row.name) << "key " << k;
    }
}

TEST(ParameterTable, RangesDefaultsAndLabelsByGroup)
{
    struct Group
    {
        float start, end, interval, defaultValue;
        const char* label;
        bool decibelRange;
        std::vector<int> keys;
    };
    // Each group gives start, end, interval, default, label, decibel flag and member keys; an
    // interval of 0 means no step, so values are only clamped, as satLowpass and dryMute show in
    // the snapping test.
    std::vector<Group> groups = {
        {32, 56, 1, 36, "Hz", false, {subXoverA}},
        {62, 104, 1, 72, "Hz", false, {subXoverB}},
        {110, 196, 1, 114, "Hz", false, {subXoverC}},
        {-100, 12, 0.1f, -100, "dB", true, {subGainA, subGainB, subGainC, satGain}},
        {-100, 12, 0.1f, 0, "dB", true, {originalGain, outputGain}},
        {-100, 12, 0.1f, 0, "", true, {lfeGain}},
        {0, 100, 1, 0, "%", false, {subDriveA, subDriveB, subDriveC, subBodyA, subBodyB, subBodyC}},
        {0, 100, 1, 0, "%", false, {subAttackA, subAttackB, subAttackC}},
        {0, 100, 1, 100, "%", false, {subDynamicsA, subDynamicsB, subDynamicsC}},
        {0, 100, 1, 0, "", false, {satDrive, satColor}},
        {100, 1000, 0, 300, "Hz", false, {satLowpass}},
        {0, 1, 0, 0, "", false, {subMuteA, subMuteB, subMuteC, satMute, dryMute}},
        {8, 30, 0.1f, 10, "Hz", false, {subLowestFreq}},
        {0, 1, 1, 1, "", false, {lfePrePostSwitch}},
        {0, 100, 1, 100, "%", false, {}}, // the 16 channel weights, filled below
    };
    // The last group, the sixteen channel weights, is filled here, so it must stay last for
    // groups.back() to reach it.
    for (int i = 0; i < 16; ++i)
        groups.back().keys.push_back(lfeMix1 + i);

    // insert returning false marks a key claimed by two groups, and the set's final size proves
    // that every key belongs to some group.
    std::set<int> covered;
    for (const Group& group : groups)
        for (const int key : group.keys)
        {
            SCOPED_TRACE(definitionOf(key).identifier);
            EXPECT_TRUE(covered.insert(key).second) << "listed twice";
            const ParameterDefinition& d = definitionOf(key);
            EXPECT_EQ(d.start, group.start);
            EXPECT_EQ(d.end, group.end);
            EXPECT_EQ(d.interval, group.interval);
            EXPECT_EQ(d.defaultValue, group.defaultValue);
            EXPECT_STREQ(d.label, group.label);
            EXPECT_EQ(d.decibelRange, group.decibelRange);
        }
    EXPECT_EQ(covered.size(), std::size_t(numParameters));

    // The default values array is indexed by key and must agree with each definition's default.
    const ParameterValues defaults = defaultParameterValues();
    for (const ParameterDefinition& d : parameterDefinitions())
    {
        EXPECT_EQ(defaults[std::size_t(d.key)], d.defaultValue) << d.identifier;
        // A default must come through snapping unchanged, so it lies inside its range and on its
        // step.
        EXPECT_EQ(snapToInterval(d, d.defaultValue), d.defaultValue) << d.identifier << " is legal";
    }
}

// The host sees defaults as normalised values; these follow from the linear ranges.
TEST(ParameterTable, LinearDefaultsNormaliseAsTheHostSeesThem)
{
    // Each expected value is (default - start) / (end - start); for subXoverB that is (72 - 62) /
    // (104 - 62) = 10/42.
    const struct
    {
        int key;
        double normalised;
    } cases[] = {
        {subXoverA, 1.0 / 6},  {subXoverB, 10.0 / 42},    {subXoverC, 4.0 / 86},
        {satLowpass, 2.0 / 9}, {subLowestFreq, 1.0 / 11}, {subDynamicsB, 1.0},
        {lfeMix1 + 6, 1.0},    {lfePrePostSwitch, 1.0},
    };
    for (const auto& c : cases)
    {
        const ParameterDefinition& d = definitionOf(c.key);
        EXPECT_NEAR((d.defaultValue - d.start) / (d.end - d.start), c.normalised, 1e-6)
            << d.identifier;
    }
}

TEST(ParameterTable, FindsEveryIdentifierAndNothingElse)
{
    std::set<std::string> seen;
    for (const ParameterDefinition& d : parameterDefinitions())
    {
        EXPECT_TRUE(seen.insert(d.identifier).second) << "duplicate " << d.identifier;
        EXPECT_EQ(findParameter(d.identifier), &d);
    }
    // Lookup is exact: no trimming, no case folding, no prefix match, and mix numbers outside 1 to
    // 16 are absent.
    for (const char* unknown :
         {"", "sat_drive ", "SAT_DRIVE", "sub_gain_dB", "LFE_mix_17", "LFE_mix_0"})
        EXPECT_EQ(findParameter(unknown), nullptr) << "'" << unknown << "'";
}

// Snapping counts whole steps from the range start, then clamps: subXoverA 36.5 is 4.5 steps above
// 32 and rounds to 5, giving 37; subGainA -250 clamps to -100; lfePrePostSwitch with interval 1
// turns 0.4 into 0 and 0.6 into 1.
TEST(ParameterTable, SnapsToTheIntervalFromTheStartAndClamps)
{
    const struct
    {
        int key;
        float plain;
        float snapped;
    } cases[] = {
        {subGainA, -100.04f, -100.0f},  {subGainA, 0.04f, 0.0f},
        {subGainA, 12.3f, 12.0f},       {subGainA, -6.06f, -6.1f},
        {subGainA, -250.0f, -100.0f},   {outputGain, 3.25f, 3.3f},
        {subXoverA, 36.4f, 36.0f},      {subXoverA, 36.5f, 37.0f},
        {subXoverA, 10.0f, 32.0f},      {subXoverC, 500.0f, 196.0f},
        {subLowestFreq, 10.04f, 10.0f}, {subLowestFreq, 8.06f, 8.1f},
        {subLowestFreq, 29.99f, 30.0f}, {satLowpass, 123.456f, 123.456f},
        {satLowpass, 50.0f, 100.0f},    {satLowpass, 2000.0f, 1000.0f},
        {dryMute, 0.37f, 0.37f},        {dryMute, 1.5f, 1.0f},
        {lfePrePostSwitch, 0.4f, 0.0f}, {lfePrePostSwitch, 0.6f, 1.0f},
        {satDrive, 49.5f, 50.0f},
    };
    // Single-precision steps counted from -100 land a few ulps off the decimal value, as in JUCE.
    for (const auto& c : cases)
        EXPECT_NEAR(snapToInterval(definitionOf(c.key), c.plain), c.snapped, 1e-4f)
            << definitionOf(c.key).identifier << " " << c.plain;
}
