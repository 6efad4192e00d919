#include "core/EngineParameterMapping.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zv::xq::corvane::v1
{
namespace
{
constexpr float minusInfinity = -std::numeric_limits<float>::infinity();

float decibelsOrSilence(float value) noexcept
{
    return value <= decibelFloor ? minusInfinity : value;
}

float gainOf(float decibels) noexcept
{
    return decibels == minusInfinity ? 0.0f : std::pow(10.0f, decibels / 20.0f);
}

// What the parameter reports as its normalised value; exact for the linear ranges only.
float normalisedLinear(ParameterKey key, float plain) noexcept
{
    const ParameterDefinition& definition = parameterDefinitions()[static_cast<std::size_t>(key)];
    const float proportion = (plain - definition.start) / (definition.end - definition.start);
    return std::clamp(proportion, 0.0f, 1.0f);
}

// Whole values 0 (pre) and 1 (post) are kept; anything else counts as post.
bool lfeGainIsPost(float value) noexcept
{
    return std::trunc(value) != 0.0f;
}
} // namespace

zv::corvane::v1::DynamicParameters
makeDynamicParameters(const ParameterValues& plain, int totalOutputChannels, bool bypass) noexcept
{
    // A value that is not finite never reaches the engine's designs: it counts as the default.
    auto value = [&plain](ParameterKey key) {
        const auto index = static_cast<std::size_t>(key);
        return std::isfinite(plain[index]) ? plain[index] : parameterDefinitions()[index].defaultValue;
    };
    const ParameterKey xover[3] = {subXoverA, subXoverB, subXoverC};
    const ParameterKey gain[3] = {subGainA, subGainB, subGainC};
    const ParameterKey dynamics[3] = {subDynamicsA, subDynamicsB, subDynamicsC};
    const ParameterKey body[3] = {subBodyA, subBodyB, subBodyC};
    const ParameterKey attack[3] = {subAttackA, subAttackB, subAttackC};
    const ParameterKey drive[3] = {subDriveA, subDriveB, subDriveC};
    const ParameterKey mute[3] = {subMuteA, subMuteB, subMuteC};
    const float driveScale[3] = {0.03f, 0.05f, 0.1f};

    zv::corvane::v1::DynamicParameters p; // fields not set below keep their fixed defaults

    const int weights = std::clamp(totalOutputChannels, 0, numChannelWeights);
    for (int i = 0; i < weights; ++i)
    {
        const auto key = static_cast<ParameterKey>(lfeMix1 + i);
        p.channel_weight[static_cast<std::size_t>(i)] = normalisedLinear(key, value(key));
    }

    p.lowest_frequency = value(subLowestFreq);
    p.loudness_amount = 0.7f;
    p.dry_cut_multiple = 4;
    p.sat_input_gain_db = 0.0f;

    for (std::size_t x = 0; x < 3; ++x)
    {
        p.crossover_frequency[x] = value(xover[x]);
        p.sub_gain_db[x] = decibelsOrSilence(value(gain[x]));
        p.sub_drive[x] = value(drive[x]) * driveScale[x];
        p.dynamics_mix[x] = 1.0f - value(dynamics[x]) / 100.0f;
        p.attack[x] = value(attack[x]) / 100.0f;
        p.body[x] = value(body[x]) / 100.0f - value(attack[x]) / 100.0f;
        p.envelope_frequency[x] = (p.attack[x] + 1.0f) * 10.0f;
        p.sub_mute[x] = value(mute[x]) != 0.0f;
    }

    const float xoverC = value(subXoverC);
    p.weighting_cutoff = (xoverC - 105.0f) * 0.5f + 105.0f;
    p.sat_color = value(satColor) / 100.0f;
    p.sat_filter = {value(satLowpass), 0.8f,  xoverC - 20.0f, 0.8f, 3.0f * xoverC, 0.35f, -20.0f,
                    3.0f * xoverC,     0.35f, 12.0f};

    p.output_gain_db = decibelsOrSilence(value(outputGain));
    p.original_gain_db = decibelsOrSilence(value(originalGain));
    p.sat_gain_db = decibelsOrSilence(value(satGain));
    p.sat_drive = 1.0f + 0.17f * value(satDrive);
    p.sat_mute = value(satMute) != 0.0f;
    p.dry_mute = value(dryMute) != 0.0f;

    const bool post = lfeGainIsPost(value(lfePrePostSwitch));
    p.lfe_gain_db = decibelsOrSilence(value(lfeGain));
    if (post)
        p.lfe_gain_db += p.original_gain_db;
    p.lfe_mute = post && p.dry_mute;

    // Single precision up to the sum, the logarithm in double.
    const float subSum = 0.5f * gainOf(p.sub_gain_db[0]) * p.sub_drive[0] +
                         gainOf(p.sub_gain_db[1]) * p.sub_drive[1] +
                         gainOf(p.sub_gain_db[2]) * p.sub_drive[2];
    const float makeupArgument = 0.6f * std::max(1.0f, subSum) + 0.35f * p.sat_drive;
    p.sat_makeup_db = static_cast<float>(-20.0 * std::log10(static_cast<double>(makeupArgument)));

    // The engine keeps running under bypass; only the mix opens to the original signal, and the
    // make-up gain stays as the parameters set it.
    if (bypass)
    {
        p.sub_gain_db = {minusInfinity, minusInfinity, minusInfinity};
        p.sat_gain_db = minusInfinity;
        p.output_gain_db = 0.0f;
        p.original_gain_db = 0.0f;
        p.lfe_gain_db = 0.0f;
        p.dry_mute = false;
        p.lfe_mute = false;
    }
    return p;
}

} // namespace zv::xq::corvane::v1
