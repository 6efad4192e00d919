/*
 * Holds the compile-time table of the 48 parameters and the lookups the rest of the plug-in reads
 * from it. Each row is built by one of two constexpr helpers. A static_assert proves at compile
 * time that every row's key equals its index, so ParameterKey values index both the table and
 * ParameterValues directly. findParameter maps stored identifiers to rows. snapToInterval gives
 * the value a range would store, and defaultParameterValues fills a key-ordered array from the
 * table.
 */
#include "core/ParameterTable.h"

#include <cmath>

namespace zv::xq::corvane::v1
{
namespace
{
// Builds rows for ordinary ranges, and the decibel flag is always false.
constexpr ParameterDefinition linear(int key, const char* identifier, const char* name, float start,
                                     float end, float interval, float defaultValue,
                                     const char* label)
{
    return {key, identifier, name, start, end, interval, defaultValue, label, false};
}

// Every level row shares one range, from decibelFloor (-100) to +12 in 0.1 dB steps. Only the
// default differs between them.
constexpr ParameterDefinition decibels(int key, const char* identifier, const char* name,
                                       float defaultValue, const char* label)
{
    return {key, identifier, name, decibelFloor, 12.0f, 0.1f, defaultValue, label, true};
}

// clang-format off
constexpr std::array<ParameterDefinition, numParameters> definitions{{
    linear(subXoverA, "sub_Xover_A", "SubA Xover", 32.0f, 56.0f, 1.0f, 36.0f, "Hz"),
    linear(subXoverB, "sub_Xover_B", "SubB Xover", 62.0f, 104.0f, 1.0f, 72.0f, "Hz"),
    linear(subXoverC, "sub_Xover_C", "SubC Xover", 110.0f, 196.0f, 1.0f, 114.0f, "Hz"),
    decibels(subGainA, "sub_gain_dB_A", "SubA Gain", -100.0f, "dB"),
    decibels(subGainB, "sub_gain_dB_B", "SubB Gain", -100.0f, "dB"),
    decibels(subGainC, "sub_gain_dB_C", "SubC Gain", -100.0f, "dB"),
    linear(subDriveA, "sub_drive_A", "SubA drive", 0.0f, 100.0f, 1.0f, 0.0f, "%"),
    linear(subDriveB, "sub_drive_B", "SubB drive", 0.0f, 100.0f, 1.0f, 0.0f, "%"),
    linear(subDriveC, "sub_drive_C", "SubC drive", 0.0f, 100.0f, 1.0f, 0.0f, "%"),
    linear(subDynamicsA, "sub_dynamicsA", "Sub Dynamics A", 0.0f, 100.0f, 1.0f, 100.0f, "%"),
    linear(subDynamicsB, "sub_dynamicsB", "Sub Dynamics B", 0.0f, 100.0f, 1.0f, 100.0f, "%"),
    linear(subDynamicsC, "sub_dynamicsC", "Sub Dynamics C", 0.0f, 100.0f, 1.0f, 100.0f, "%"),
    linear(subBodyA, "sub_bodyA", "Sub Body A", 0.0f, 100.0f, 1.0f, 0.0f, "%"),
    linear(subBodyB, "sub_bodyB", "Sub Body B", 0.0f, 100.0f, 1.0f, 0.0f, "%"),
    linear(subBodyC, "sub_bodyC", "Sub Body C", 0.0f, 100.0f, 1.0f, 0.0f, "%"),
    decibels(satGain, "sat_gain_dB", "Sat Gain", -100.0f, "dB"),
    linear(satDrive, "sat_drive", "Sat drive", 0.0f, 100.0f, 1.0f, 0.0f, ""),
    linear(satColor, "sat_color", "Sat Color", 0.0f, 100.0f, 1.0f, 0.0f, ""),
    linear(satLowpass, "sat_lowpass", "Sat Lowpass", 100.0f, 1000.0f, 0.0f, 300.0f, "Hz"),
    decibels(originalGain, "original_gain_dB", "Original Gain", 0.0f, "dB"),
    decibels(outputGain, "output_gain_dB", "Output Gain", 0.0f, "dB"),
    linear(subMuteA, "sub_mute_A", "Sub Mute A", 0.0f, 1.0f, 0.0f, 0.0f, ""),
    linear(subMuteB, "sub_mute_B", "Sub Mute B", 0.0f, 1.0f, 0.0f, 0.0f, ""),
    linear(subMuteC, "sub_mute_C", "Sub Mute C", 0.0f, 1.0f, 0.0f, 0.0f, ""),
    linear(satMute, "sat_mute", "Sat Mute", 0.0f, 1.0f, 0.0f, 0.0f, ""),
    linear(dryMute, "dry_mute", "Dry Mute", 0.0f, 1.0f, 0.0f, 0.0f, ""),
    linear(subAttackA, "sub_attackA", "Attack for sub A", 0.0f, 100.0f, 1.0f, 0.0f, "%"),
    linear(subAttackB, "sub_attackB", "Attack for sub B", 0.0f, 100.0f, 1.0f, 0.0f, "%"),
    linear(subAttackC, "sub_attackC", "Attack for sub C", 0.0f, 100.0f, 1.0f, 0.0f, "%"),
    linear(subLowestFreq, "sub_lowest_freq", "SubA Lower Freq", 8.0f, 30.0f, 0.1f, 10.0f, "Hz"),
    decibels(lfeGain, "lfe_gain_dB", "LFE Channel gain", 0.0f, ""),
    linear(lfePrePostSwitch, "lfe_gain_pre_post_switch", "LFE Pre-Post Switch",
           0.0f, 1.0f, 1.0f, 1.0f, ""),
    linear(lfeMix1, "LFE_mix_1", "LFE Downmix 1", 0.0f, 100.0f, 1.0f, 100.0f, "%"),
    linear(lfeMix1 + 1, "LFE_mix_2", "LFE Downmix 2", 0.0f, 100.0f, 1.0f, 100.0f, "%"),
    linear(lfeMix1 + 2, "LFE_mix_3", "LFE Downmix 3", 0.0f, 100.0f, 1.0f, 100.0f, "%"),
    linear(lfeMix1 + 3, "LFE_mix_4", "LFE Downmix 4", 0.0f, 100.0f, 1.0f, 100.0f, "%"),
    linear(lfeMix1 + 4, "LFE_mix_5", "LFE Downmix 5", 0.0f, 100.0f, 1.0f, 100.0f, "%"),
    linear(lfeMix1 + 5, "LFE_mix_6", "LFE Downmix 6", 0.0f, 100.0f, 1.0f, 100.0f, "%"),
    linear(lfeMix1 + 6, "LFE_mix_7", "LFE Downmix 7", 0.0f, 100.0f, 1.0f, 100.0f, "%"),
    linear(lfeMix1 + 7, "LFE_mix_8", "LFE Downmix 8", 0.0f, 100.0f, 1.0f, 100.0f, "%"),
    linear(lfeMix1 + 8, "LFE_mix_9", "LFE Downmix 9", 0.0f, 100.0f, 1.0f, 100.0f, "%"),
    linear(lfeMix1 + 9, "LFE_mix_10", "LFE Downmix 10", 0.0f, 100.0f, 1.0f, 100.0f, "%"),
    linear(lfeMix1 + 10, "LFE_mix_11", "LFE Downmix 11", 0.0f, 100.0f, 1.0f, 100.0f, "%"),
    linear(lfeMix1 + 11, "LFE_mix_12", "LFE Downmix 12", 0.0f, 100.0f, 1.0f, 100.0f, "%"),
    linear(lfeMix1 + 12, "LFE_mix_13", "LFE Downmix 13", 0.0f, 100.0f, 1.0f, 100.0f, "%"),
    linear(lfeMix1 + 13, "LFE_mix_14", "LFE Downmix 14", 0.0f, 100.0f, 1.0f, 100.0f, "%"),
    linear(lfeMix1 + 14, "LFE_mix_15", "LFE Downmix 15", 0.0f, 100.0f, 1.0f, 100.0f, "%"),
    linear(lfeMix16, "LFE_mix_16", "LFE Downmix 16", 0.0f, 100.0f, 1.0f, 100.0f, "%"),
}};
// clang-format on

constexpr bool keysFollowTheRowOrder()
{
    // Walks all 48 rows. If a row is inserted, dropped or moved without its key changing, the
    // static_assert below fails and stops the build.
    for (int k = 0; k < numParameters; ++k)
        if (definitions[static_cast<std::size_t>(k)].key != k)
            return false;
    return true;
}
static_assert(keysFollowTheRowOrder(), "a parameter's key is its row");
} // namespace

const std::array<ParameterDefinition, numParameters>& parameterDefinitions()
{
    // The table has static storage, so the reference stays valid for the life of the program.
    return definitions;
}

// Scans the 48 rows in order with an exact, case-sensitive comparison, and the first matching row
// wins.
const ParameterDefinition* findParameter(std::string_view identifier) noexcept
{
    for (const ParameterDefinition& definition : definitions)
        if (identifier == definition.identifier)
            return &definition;
    return nullptr;
}

float snapToInterval(const ParameterDefinition& definition, float plainValue) noexcept
{
    // Single precision and in this order, so that a value given here is stored bit for bit as
    // the plug-in's own range would store it.
    const float start = definition.start;
    const float end = definition.end;
    float v = plainValue;
    // An interval of 0 (the mutes, satLowpass) skips rounding, so those values are only clamped.
    if (definition.interval > 0.0f)
        v = start + definition.interval * std::floor((v - start) / definition.interval + 0.5f);
    // Clamps after rounding: satLowpass given 1200 returns 1000. A range whose end is not above
    // its start always returns the start.
    return (v <= start || end <= start) ? start : (v >= end ? end : v);
}

ParameterValues defaultParameterValues()
{
    // The array is zero-filled first, but the key check above guarantees that the loop writes
    // every slot.
    ParameterValues values{};
    for (const ParameterDefinition& definition : definitions)
        values[static_cast<std::size_t>(definition.key)] = definition.defaultValue;
    return values;
}

} // namespace zv::xq::corvane::v1
