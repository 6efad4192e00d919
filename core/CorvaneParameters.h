// The 48 automatable JUCE parameters, built in key order from the parameter table.
#pragma once

#include "core/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

namespace zv::xq::corvane::v1
{

// Parameter key to its parameter; the processor's parameter list owns the objects.
using ParameterMap = std::map<int, juce::AudioParameterFloat*>;

// The parameter of one table row; the dB rows take the shared piecewise range.
std::unique_ptr<juce::AudioParameterFloat> createParameter(const ParameterDefinition& definition);

// Creates the 48 parameters in key order, records each in parameterMap under its key and hands
// it to the value-tree state, which appends it to its processor's parameter list: entry k of the
// list is the parameter of key k. Call once, before the state gets its first tree.
void createParameters(juce::AudioProcessorValueTreeState& valueTreeState,
                      ParameterMap& parameterMap);

} // namespace zv::xq::corvane::v1
