// The 48 JUCE parameters as a host sees them, built by a processor in the product's order.
#include "core/CorvaneParameters.h"

#include "tests/core/TestProcessor.h"
#include "tests/support/GuardedState.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace zv::xq::corvane::v1;

// JUCE is initialised and a temporary home created before the processor, which builds the
// parameters.
class CorvaneParametersTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    zv::test::TemporaryHome home;
    zv::test::TestProcessor processor;
};

// Each definition row must match the parameter found three ways: by index in getParameters, in
// parameterMap by key, and in the value tree state by identifier.
TEST_F(CorvaneParametersTest, OneParameterPerRowInKeyOrder)
{
    const auto& parameters = processor.getParameters();
    // Both the host's list and the key map hold exactly numParameters entries, so every key is
    // distinct.
    ASSERT_EQ(parameters.size(), numParameters);
    ASSERT_EQ(processor.parameterMap.size(), static_cast<std::size_t>(numParameters));

    for (const ParameterDefinition& row : parameterDefinitions())
    {
        SCOPED_TRACE(row.identifier);
        auto* parameter = processor.parameterMap.at(row.key);
        EXPECT_EQ(parameters[row.key], parameter);
        EXPECT_EQ(parameter->getParameterIndex(), row.key);
        EXPECT_EQ(parameter->paramID, row.identifier);
        EXPECT_EQ(parameter->getVersionHint(), 1);
        EXPECT_EQ(parameter->name, row.name);
        EXPECT_EQ(parameter->getLabel(), row.label);
        EXPECT_EQ(parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ(zv::test::guarded(processor).valueTreeState.getParameter(row.identifier),
                  parameter);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ(range.start, row.start);
        EXPECT_EQ(range.end, row.end);
        EXPECT_EQ(range.interval, row.interval);
        // Skew stays 1 with no symmetric skew on every row.
        EXPECT_EQ(range.skew, 1.0f);
        EXPECT_FALSE(range.symmetricSkew);

        EXPECT_EQ(parameter->get(), row.defaultValue);
        // Converting the normalised default back must give the plain default exactly, with no
        // float drift, and a fresh parameter sits at that normalised value.
        EXPECT_EQ(parameter->convertFrom0to1(processor.normalisedDefault(row.key)),
                  row.defaultValue);
        EXPECT_EQ(processor.normalised(row.key), processor.normalisedDefault(row.key));

        // The dB rows follow the piecewise curve, the others are linear.
        EXPECT_EQ(range.convertTo0to1(0.0f) == 0.75f, row.decibelRange);
    }
}

TEST_F(CorvaneParametersTest, NormalisedDefaultsAsTheHostSeesThem)
{
    // Fractions such as 10/42 are not exact in float, so EXPECT_FLOAT_EQ allows a few units in the
    // last place.
    const std::pair<int, float> expected[] = {
        {subXoverA, 1.0f / 6.0f}, {subXoverB, 10.0f / 42.0f}, {subXoverC, 4.0f / 86.0f},
        {subGainA, 0.0f},         {subGainB, 0.0f},           {subGainC, 0.0f},
        {satGain, 0.0f},          {originalGain, 0.75f},      {outputGain, 0.75f},
        {lfeGain, 0.75f},         {subDynamicsA, 1.0f},       {lfeMix1, 1.0f},
        {lfeMix16, 1.0f},         {satLowpass, 2.0f / 9.0f},  {subLowestFreq, 1.0f / 11.0f},
        {lfePrePostSwitch, 1.0f}, {subDriveA, 0.0f},          {subMuteA, 0.0f},
    };
    for (const auto& [key, normalised] : expected)
        EXPECT_FLOAT_EQ(processor.normalisedDefault(key), normalised)
            << parameterDefinitions()[static_cast<std::size_t>(key)].identifier;
}

// Each case sets a plain value, then checks the snapped value, its text and that snapToInterval
// agrees: -100.04 snaps to -100.0, 8.26 to 8.3, the switch's 0.4 to 0; the two rows kept unrounded
// here show seven decimals.
TEST_F(CorvaneParametersTest, ValuesSnapToTheirStepAndShowItsDecimals)
{
    struct Case
    {
        int key;
        float set;
        float stored;
        const char* text;
    };
    const Case cases[] = {
        {subXoverA, 36.6f, 37.0f, "37"},
        {subGainA, -100.04f, -100.0f, "-100.0"},
        {subGainB, 0.04f, 0.0f, "0.0"},
        {subGainC, 12.3f, 12.0f, "12.0"},
        {outputGain, -6.26f, -6.3f, "-6.3"},
        {satDrive, 29.5f, 30.0f, "30"},
        {satLowpass, 250.5f, 250.5f, "250.5000000"},
        {subMuteA, 0.25f, 0.25f, "0.2500000"},
        {subLowestFreq, 10.04f, 10.0f, "10.0"},
        {subLowestFreq, 8.26f, 8.3f, "8.3"},
        {lfePrePostSwitch, 0.4f, 0.0f, "0"},
    };
    for (const Case& c : cases)
    {
        auto& parameter = processor.parameter(c.key);
        processor.setPlain(c.key, c.set);
        // A tolerance, since snapped steps such as -6.3 have no exact float.
        EXPECT_NEAR(parameter.get(), c.stored, 1e-4f) << parameter.paramID << " " << c.set;
        EXPECT_EQ(parameter.getCurrentValueAsText(), c.text) << parameter.paramID;
        // The command line stores exactly what the parameter stores.
        EXPECT_EQ(parameter.get(),
                  snapToInterval(parameterDefinitions()[static_cast<std::size_t>(c.key)], c.set))
            << parameter.paramID << " " << c.set;
    }
}
} // namespace
