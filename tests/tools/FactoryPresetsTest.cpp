// The factory presets the build generates: each loads into the processor as a preset and holds
// the sound it was made for; what `make install` does with them for a new user; and the same
// presets as LV2 presets of the bundle, with what a host's restore of one does.
#include "core/CorvaneProcessor.h"
#include "core/LinkWatcher.h"

#include "tests/support/FolderListing.h"
#include "tests/support/GuardedState.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TemporaryHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <map>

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

const juce::String pluginUri = "https://vandrell-audio.com/plugins/corvane";

// The manifest as JUCE's LV2 helper writes it after each build of the plug-in.
const juce::String helperManifest = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                    "\n"
                                    "<" +
                                    pluginUri +
                                    ">\n"
                                    "\ta lv2:Plugin ;\n"
                                    "\tlv2:binary <libCorvane.so> ;\n"
                                    "\trdfs:seeAlso <dsp.ttl> .\n";

zv::test::ProgramRun writeLv2Presets(const juce::File& bundle)
{
    return runTool({"--lv2-presets", juce::File(CORVANE_FACTORY_PRESETS_DIR).getFullPathName(),
                    pluginUri, bundle.getFullPathName()});
}

// The build writes them after every build of the plug-in, whose helper has just written the
// manifest afresh, or after a change of the factory presets alone: the manifest links each preset
// once, and nothing lands outside the bundle.
TEST(FactoryPresets, Lv2PresetsAreLinkedFromTheManifestOnceHoweverOftenTheyAreWritten)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const zv::test::TemporaryHome home;
    const auto bundle = home.getFolder().getChildFile("Corvane.lv2");
    const auto manifest = bundle.getChildFile("manifest.ttl");
    const auto presets = bundle.getChildFile("presets.ttl");
    ASSERT_TRUE(bundle.createDirectory());
    ASSERT_TRUE(manifest.replaceWithText(helperManifest));

    const auto first = writeLv2Presets(bundle);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const auto linked = manifest.loadFileAsString();
    const auto written = presets.loadFileAsString();
    EXPECT_TRUE(linked.startsWith(helperManifest));
    const auto numPresets = zv::test::filesIn(juce::File(CORVANE_FACTORY_PRESETS_DIR)).size();
    EXPECT_EQ(linked.length() - linked.replace("<presets.ttl>", "").length(),
              numPresets * juce::String("<presets.ttl>").length());

    // Again over its own links, and over a manifest the helper has written again.
    for (const bool helperRanAgain : {false, true})
    {
        if (helperRanAgain)
        {
            ASSERT_TRUE(manifest.replaceWithText(helperManifest));
        }
        const auto again = writeLv2Presets(bundle);
        ASSERT_EQ(again.exitCode, 0) << again.output;
        EXPECT_EQ(manifest.loadFileAsString(), linked) << helperRanAgain;
        EXPECT_EQ(presets.loadFileAsString(), written) << helperRanAgain;
    }
    EXPECT_EQ(zv::test::filesIn(home.getFolder()),
              (juce::StringArray{"Corvane.lv2/manifest.ttl", "Corvane.lv2/presets.ttl"}));

    // Without the helper's manifest there is no bundle to add to.
    ASSERT_TRUE(manifest.deleteFile());
    const auto missing = writeLv2Presets(bundle);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.output.contains(manifest.getFullPathName())) << missing.output;
}

// The state a bundle's preset holds: the state string that follows the preset's label in
// presets.ttl, the wrapper's Base64 form of the plug-in's state. Empty when there is none.
juce::MemoryBlock lv2PresetState(const juce::File& bundle, const juce::String& label)
{
    const auto text = bundle.getChildFile("presets.ttl").loadFileAsString();
    const auto labelled = text.indexOf("rdfs:label \"" + label + "\" ;");
    const juce::String key = "<" + pluginUri + ":StateString> \"";
    const auto at = labelled < 0 ? -1 : text.indexOf(labelled, key);
    juce::MemoryBlock state;
    if (at >= 0)
    {
        const auto start = at + key.length();
        state.fromBase64Encoding(text.substring(start, text.indexOfChar(start, '"')));
    }
    return state;
}

juce::ValueTree withoutRootProperties(juce::ValueTree tree)
{
    tree.removeAllProperties(nullptr);
    return tree;
}

// A host that restores a bundle's preset gives the plug-in the preset's whole state, named as
// the plug-in names the preset when the user's preset folder holds its file (the window shows
// it as the current preset, unmodified while the file holds that very sound); the user's files
// stay exactly as they were.
TEST(FactoryPresets, Lv2PresetRestoresThePresetsStateUnderItsNameAndWritesNothing)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File factory(CORVANE_FACTORY_PRESETS_DIR);
    const zv::test::TemporaryHome build;
    const auto bundle = build.getFolder().getChildFile("Corvane.lv2");
    ASSERT_TRUE(bundle.createDirectory());
    ASSERT_TRUE(bundle.getChildFile("manifest.ttl").replaceWithText(helperManifest));
    const auto run = writeLv2Presets(bundle);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto state = lv2PresetState(bundle, "Low End Lift");
    ASSERT_GT(state.getSize(), 0u) << bundle.getChildFile("presets.ttl").loadFileAsString();

    juce::ValueTree expected;
    {
        const zv::test::TemporaryHome home;
        CorvaneProcessor processor;
        ASSERT_TRUE(processor.loadPreset(
            factory.getChildFile("Mastering/Low End Lift.zvp").getFullPathName()));
        expected = withoutRootProperties(zv::test::guarded(processor).valueTreeState.copyState());
    }

    struct Case
    {
        const char* name;
        const char* presetFile; // the file the user's preset folder holds under its name
        const char* currentPreset;
        bool modified;
    };
    const Case cases[]{
        {"the user's folder holds the preset", "Mastering/Low End Lift.zvp",
         "Mastering/Low End Lift", false},
        {"the user saved another sound under its name", "Gentle Sub.zvp", "Mastering/Low End Lift",
         true},
        {"the user's folder lacks it", nullptr, "Default Setting", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const zv::test::TemporaryHome home;
        const auto folder = home.getFolder().getChildFile(".local/share/Vandrell Audio/Corvane");
        ASSERT_TRUE(folder.getChildFile("Mastering").createDirectory());
        if (c.presetFile != nullptr)
        {
            ASSERT_TRUE(factory.getChildFile(c.presetFile)
                            .copyFileTo(folder.getChildFile("Mastering/Low End Lift.zvp")));
        }

        std::map<juce::String, juce::MemoryBlock> before;
        for (const auto& name : zv::test::filesIn(home.getFolder()))
            home.getFolder().getChildFile(name).loadFileAsData(before[name]);
        {
            CorvaneProcessor processor;
            processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
            EXPECT_EQ(processor.getCurrentPresetName(), c.currentPreset);
            EXPECT_EQ(processor.presetModified.load(), c.modified);
            EXPECT_TRUE(
                withoutRootProperties(zv::test::guarded(processor).valueTreeState.copyState())
                    .isEquivalentTo(expected));
            EXPECT_FALSE(processor.isSoftBypassed());
        }
        std::map<juce::String, juce::MemoryBlock> after;
        for (const auto& name : zv::test::filesIn(home.getFolder()))
            home.getFolder().getChildFile(name).loadFileAsData(after[name]);
        EXPECT_EQ(after, before);
    }
}
} // namespace
