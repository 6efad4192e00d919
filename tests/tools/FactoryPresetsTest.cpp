// The factory presets the build generates: each loads into the processor as a preset and holds
// the sound it was made for.
#include "core/CorvaneProcessor.h"
#include "core/LinkWatcher.h"

#include "tests/support/TemporaryHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
using namespace zv::xq::corvane::v1;

TEST(FactoryPresets, EveryGeneratedPresetLoads)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const zv::test::TemporaryHome home;
    const juce::File folder(CORVANE_FACTORY_PRESETS_DIR);

    juce::StringArray names;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, true, "*"))
        names.add(file.getRelativePathFrom(folder));
    names.sort(false);
    EXPECT_EQ(names, (juce::StringArray{"Gentle Sub.zvp", "Mastering/Low End Lift.zvp",
                                        "Punchy Kick.zvp", "Warm Saturation.zvp"}));

    for (const auto& name : names)
    {
        CorvaneProcessor processor;
        EXPECT_TRUE(processor.loadPreset(folder.getChildFile(name).getFullPathName())) << name;
    }

    CorvaneProcessor processor;
    ASSERT_TRUE(processor.loadPreset(folder.getChildFile("Punchy Kick.zvp").getFullPathName()));
    EXPECT_EQ(processor.parameterMap.at(subGainB)->get(), -4.0f);
    EXPECT_EQ(processor.parameterMap.at(subAttackB)->get(), 70.0f);
    EXPECT_EQ(processor.parameterMap.at(subGainA)->get(), -100.0f);
    EXPECT_FALSE(processor.linkWatcher->isLinked(0));
    EXPECT_TRUE(processor.linkWatcher->isLinked(1));
    EXPECT_TRUE(processor.linkWatcher->isLinked(2));
    EXPECT_FALSE(processor.isSoftBypassed());
}

// "Warm Saturation" is saved without flags: reading them, as an opening editor does, must not
// mark it modified.
TEST(FactoryPresets, ReadingTheFlagsOfAPresetWithoutThemLeavesItUnmodified)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const zv::test::TemporaryHome home;
    const juce::File folder(CORVANE_FACTORY_PRESETS_DIR);
    CorvaneProcessor processor;
    processor.setPresetFolder(folder.getFullPathName());
    ASSERT_TRUE(processor.loadPreset(folder.getChildFile("Warm Saturation.zvp").getFullPathName()));
    ASSERT_FALSE(processor.presetModified);

    for (int column = 0; column < 5; ++column)
    {
        EXPECT_FALSE(processor.linkWatcher->isLinked(column));
        EXPECT_TRUE(processor.getPresetStateProperty("mute" + juce::String(column)).isVoid());
    }
    EXPECT_FALSE(processor.presetModified);
    EXPECT_FALSE(processor.valueTreeState.state.getChildWithName("preset_state").isValid());
}
} // namespace
