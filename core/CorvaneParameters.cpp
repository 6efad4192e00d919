#include "core/CorvaneParameters.h"

#include "core/RangedB.h"

namespace zv::xq::corvane::v1
{
namespace
{
// The hosts' parameter identity: Audio Unit hosts order parameters by it, so it stays 1.
constexpr int parameterVersionHint = 1;

juce::NormalisableRange<float> rangeOf(const ParameterDefinition& definition)
{
    if (definition.decibelRange)
        return RangedB::getShared().createNormalisableRange();
    return {definition.start, definition.end, definition.interval};
}
} // namespace

std::unique_ptr<juce::AudioParameterFloat> createParameter(const ParameterDefinition& definition)
{
    return std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{definition.identifier, parameterVersionHint}, definition.name,
        rangeOf(definition), definition.defaultValue,
        juce::AudioParameterFloatAttributes().withLabel(definition.label));
}

void createParameters(juce::AudioProcessorValueTreeState& valueTreeState,
                      ParameterMap& parameterMap)
{
    for (const ParameterDefinition& definition : parameterDefinitions())
    {
        auto parameter = createParameter(definition);
        parameterMap[definition.key] = parameter.get();
        // Refused only for an identifier that is already taken; the map must not keep the
        // pointer of a parameter that was destroyed.
        if (valueTreeState.createAndAddParameter(std::move(parameter)) == nullptr)
        {
            jassertfalse;
            parameterMap.erase(definition.key);
        }
    }
}

} // namespace zv::xq::corvane::v1
