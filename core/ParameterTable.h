// The 48 automatable parameters, declared once: the JUCE parameters, the engine's per-block
// record and the command line are all built from this table. Plain C++, no JUCE.
#pragma once

#include "engine/BufferView.h"

#include <array>
#include <string_view>

namespace zv::xq::corvane::v1
{

struct ParameterDefinition
{
    int key;
    const char* identifier; // stored in states and presets: never respell
    const char* name;
    float start;
    float end;
    float interval; // 0: continuous
    float defaultValue;
    const char* label; // unit text, empty when none
    bool decibelRange; // the piecewise dB range from -100 (silence) to +12
};

inline constexpr int numParameters = 48;

// The key is the creation order and the index in the host's parameter list; code that runs on
// the audio thread indexes by these, never by identifier.
enum ParameterKey : int
{
    subXoverA = 0,
    subXoverB,
    subXoverC,
    subGainA,
    subGainB,
    subGainC,
    subDriveA,
    subDriveB,
    subDriveC,
    subDynamicsA,
    subDynamicsB,
    subDynamicsC,
    subBodyA,
    subBodyB,
    subBodyC,
    satGain,
    satDrive,
    satColor,
    satLowpass,
    originalGain,
    outputGain,
    subMuteA,
    subMuteB,
    subMuteC,
    satMute,
    dryMute,
    subAttackA,
    subAttackB,
    subAttackC,
    subLowestFreq,
    lfeGain,
    lfePrePostSwitch,
    lfeMix1, // one channel weight per input channel: lfeMix1 + i for channel i
    lfeMix16 = lfeMix1 + 15,
};

static_assert(lfeMix16 == numParameters - 1);

inline constexpr float decibelFloor = -100.0f; // a dB parameter here or below means silence
inline constexpr int numChannelWeights = static_cast<int>(zv::corvane::v1::max_channels);

const std::array<ParameterDefinition, numParameters>& parameterDefinitions();

// nullptr when no parameter has this identifier (identifiers are case-sensitive).
const ParameterDefinition* findParameter(std::string_view identifier) noexcept;

// The value JUCE stores for a plain value: rounded to the nearest step counted from the start
// (an interval of 0 does not round), then clamped to [start, end].
float snapToInterval(const ParameterDefinition& definition, float plainValue) noexcept;

using ParameterValues = std::array<float, numParameters>; // plain values in key order

ParameterValues defaultParameterValues();

} // namespace zv::xq::corvane::v1
