// The factory presets the build generates: each loads into the processor as a preset and holds
// the sound it was made for; and what `make install` does with them for a new user.
#include "core/CorvaneProcessor.h"
#include "core/LinkWatcher.h"

#include "tests/support/FolderListing.h"
#include "tests/support/GuardedState.h"
#include "tests/support/ProgramRun.h"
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
    EXPECT_FALSE(zv::test::guarded(processor)
                     .valueTreeState.state.getChildWithName("preset_state")
                     .isValid());
}
zv::test::ProgramRun runTool(const juce::StringArray& args)
{
    juce::StringArray command{CORVANE_FACTORY_PRESETS_PATH};
    command.addArray(args);
    return zv::test::runProgram(command);
}

// A new user's empty preset folder gets the factory presets, as an installer would put them; a
// folder that already holds a preset anywhere is left exactly as it is.
TEST(FactoryPresets, InstallFillsTheDefaultPresetFolderOnlyWhenItHoldsNoPresets)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File factory(CORVANE_FACTORY_PRESETS_DIR);
    const auto factoryNames = zv::test::filesIn(factory);
    ASSERT_EQ(factoryNames.size(), 4);

    struct Case
    {
        const char* name;
        std::vector<const char*> before; // files in the preset folder first ("" : no folder)
        bool filled;
    };
    const Case cases[]{
        {"no folder yet", {}, true},
        {"an empty folder", {""}, true},
        {"other files only", {"notes.txt", "Bass/readme.md"}, true},
        {"a preset of the user's", {"Mine/Deep.zvp"}, false},
        {"a preset with its extension in capitals", {"LOUD.ZVP"}, false},
        {"a file named like a factory preset", {"Gentle Sub.zvp"}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const zv::test::TemporaryHome home;
        const auto folder = home.getFolder().getChildFile(".local/share/Vandrell Audio/Corvane");
        for (const auto* name : c.before)
        {
            if (juce::String(name).isEmpty())
                ASSERT_TRUE(folder.createDirectory());
            else
            {
                ASSERT_TRUE(folder.getChildFile(name).getParentDirectory().createDirectory());
                ASSERT_TRUE(folder.getChildFile(name).replaceWithText("the user's own"));
            }
        }
        const auto userFiles = zv::test::filesIn(folder);

        const auto run = runTool({"--fill-preset-folder", factory.getFullPathName()});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        auto expected = userFiles;
        if (c.filled)
            expected.addArray(factoryNames);
        expected.sort(false);
        EXPECT_EQ(zv::test::filesIn(folder), expected) << run.output;
        for (const auto& name : userFiles)
            EXPECT_EQ(folder.getChildFile(name).loadFileAsString(), "the user's own") << name;
        if (c.filled)
        {
            CorvaneProcessor processor;
            EXPECT_TRUE(
                processor.loadPreset(folder.getChildFile("Punchy Kick.zvp").getFullPathName()));
        }
    }
}

TEST(FactoryPresets, InstallFollowsTheDataFolderAndRefusesAFileInThePresetFoldersPlace)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File factory(CORVANE_FACTORY_PRESETS_DIR);
    const zv::test::TemporaryHome home;

    const auto dataHome = home.getFolder().getChildFile("data");
    {
        const zv::test::ScopedEnvironment xdg("XDG_DATA_HOME",
                                              dataHome.getFullPathName().toStdString());
        const auto run = runTool({"--fill-preset-folder", factory.getFullPathName()});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(dataHome.getChildFile("Vandrell Audio/Corvane/Gentle Sub.zvp").existsAsFile());
    }

    // Something that is not a folder where the preset folder belongs: a clear error, and the
    // file stays as it was.
    const auto blocked = home.getFolder().getChildFile(".local/share/Vandrell Audio/Corvane");
    ASSERT_TRUE(blocked.getParentDirectory().createDirectory());
    ASSERT_TRUE(blocked.replaceWithText("not a folder"));
    const auto run = runTool({"--fill-preset-folder", factory.getFullPathName()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.contains(blocked.getFullPathName())) << run.output;
    EXPECT_EQ(blocked.loadFileAsString(), "not a folder");
}
} // namespace
