// Preset files in a real preset folder under a temporary home: saving, loading, the current
// preset's name and flags, failed writes and refused files, and the factory presets' copy.
#include "tests/support/FolderListing.h"
#include "tests/support/TreeBytes.h"
#include "core/IPlugin.h"
#include "core/StateReader.h"

#include "tests/core/TestProcessor.h"
#include "tests/support/GuardedState.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <limits>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using zv::test::bytesOf;
using zv::test::guarded;
using namespace zv::xq::corvane::v1;
using Events = std::vector<std::string>;
using zv::test::RecordingListener;
using zv::test::TestProcessor;

// Finds the parameter node whose "id" property equals the identifier; when none matches, an
// invalid tree comes back.
juce::ValueTree parameterChild(const juce::ValueTree& state, const char* identifier)
{
    return state.getChildWithProperty("id", identifier);
}

// A read that fails records a test failure without stopping the test, so later comparisons see an
// empty block.
juce::MemoryBlock contentOf(const juce::File& file)
{
    juce::MemoryBlock block;
    EXPECT_TRUE(file.loadFileAsData(block)) << file.getFullPathName();
    return block;
}

using zv::test::filesIn;

// Each test gets a fresh temporary home with a Presets folder path inside it and a TestProcessor
// that SetUp points at that folder. Members are built in declaration order, so the JUCE
// initialiser and the home exist before the folder path and the plugin.
class PresetFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.createDirectory());
        // The getter must hand back the same path, or every pathOf name below would point
        // somewhere else.
        plugin.setPresetFolder(folder.getFullPathName());
        ASSERT_EQ(plugin.getPresetFolder(), folder.getFullPathName());
    }

    juce::String pathOf(const char* relative) const
    {
        return folder.getChildFile(relative).getFullPathName();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    zv::test::TemporaryHome home;
    const juce::File folder = home.getFolder().getChildFile("Presets");
    TestProcessor plugin;
    Events events;
};

TEST_F(PresetFileTest, ASavedPresetLoadsBackAsTheCurrentUnmodifiedPreset)
{
    TestProcessor source;
    source.setPresetFolder(folder.getFullPathName());
    source.setPlain(subGainA, -6.0f);
    source.setPlain(satDrive, 30.0f);
    source.setPlain(satLowpass, 250.5f);
    source.setPresetStateProperty("mute2", true);
    source.setPresetStateProperty("link1", true);
    source.setSoftBypass(true);
    guarded(source).presetCurrent = "Somewhere/Else"; // stored in the file, never taken from it

    // Pending parameter values are saved: the live tree does not hold them yet.
    ASSERT_EQ(static_cast<float>(
                  parameterChild(guarded(source).valueTreeState.state, "sat_drive")["value"]),
              0.0f);
    // The saved file is read back through StateReader with the tag Corvane, so the check covers
    // the stored format itself rather than a later load.
    ASSERT_TRUE(source.savePreset(pathOf("Bass/Deep.zvp"), false));
    const auto stored =
        zv::xq::StateReader::readTree(folder.getChildFile("Bass/Deep.zvp"), "Corvane");
    ASSERT_TRUE(stored.isValid());
    EXPECT_EQ(static_cast<float>(parameterChild(stored, "sat_drive")["value"]), 30.0f);
    EXPECT_EQ(filesIn(folder), juce::StringArray{"Bass/Deep.zvp"}); // no temporary file left
    // Without makeCurrent the name, the reference and the flag stay.
    EXPECT_EQ(guarded(source).presetCurrent.get(), "Somewhere/Else");
    EXPECT_FALSE(source.getPresetReference().isValid());
    EXPECT_TRUE(source.presetModified);

    plugin.setPlain(satColor, 70.0f);
    guarded(plugin).undoManager.beginNewTransaction();
    parameterChild(guarded(plugin).valueTreeState.state, "sub_drive_A")
        .setProperty("value", 40.0, &guarded(plugin).undoManager);
    plugin.setPresetStateProperty("mute4", true);
    // The A/B other state is kept here to show that loading leaves it alone.
    const auto abOther = plugin.getABOther();
    // An undoable step exists before loading, so the later canUndo check proves that loading
    // clears the undo history.
    ASSERT_TRUE(guarded(plugin).undoManager.canUndo());
    RecordingListener listener("listener", events);
    plugin.addPluginListener(&listener);

    ASSERT_TRUE(plugin.loadPreset(pathOf("Bass/Deep.zvp")));

    // Comparing every key also catches values the load failed to replace, such as the plugin's own
    // satColor 70 and sub_drive_A 40.
    for (int key = 0; key < numParameters; ++key)
        EXPECT_EQ(plugin.parameter(key).get(), source.parameter(key).get()) << key;
    EXPECT_EQ(plugin.getPresetStateProperty("mute2"), juce::var(true));
    EXPECT_EQ(plugin.getPresetStateProperty("link1"), juce::var(true));
    // mute4 was set only on the plugin, so a load replaces the whole flag set rather than merging
    // into it.
    EXPECT_TRUE(plugin.getPresetStateProperty("mute4").isVoid());
    EXPECT_FALSE(plugin.isSoftBypassed()); // soft bypass is the instance's, not the file's
    EXPECT_EQ(guarded(plugin).presetCurrent.get(), "Bass/Deep");
    EXPECT_EQ(guarded(plugin).valueTreeState.state["preset_current"], juce::var("Bass/Deep"));
    EXPECT_FALSE(plugin.presetModified);
    EXPECT_FALSE(guarded(plugin).undoManager.canUndo());
    EXPECT_TRUE(plugin.getABOther() == abOther);
    // Only the first event is pinned: the listener hears "loaded" before anything else.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "loaded listener");

    // Moving away from the preset and back reads as unmodified again.
    parameterChild(guarded(plugin).valueTreeState.state, "sat_color")
        .setProperty("value", 12.0, nullptr);
    EXPECT_TRUE(plugin.presetModified);
    parameterChild(guarded(plugin).valueTreeState.state, "sat_color")
        .setProperty("value", 0.0, nullptr);
    // Writing back the preset's own value clears the flag, so it compares the state with the
    // loaded reference rather than counting edits.
    EXPECT_FALSE(plugin.presetModified);

    // Saved as current, a preset in a subfolder gets its path as name.
    ASSERT_TRUE(source.savePreset(pathOf("Mix/Bus/Glue.zvp"), true));
    // The name is the path inside the preset folder, without the .zvp extension.
    EXPECT_EQ(guarded(source).presetCurrent.get(), "Mix/Bus/Glue");
    EXPECT_FALSE(source.presetModified);
    // Saving with makeCurrent also takes the saved tree as the reference for later modified
    // checks.
    EXPECT_TRUE(source.getPresetReference().isEquivalentTo(guarded(source).valueTreeState.state));
    // Changing a flag, not only a parameter, counts as a modification.
    source.setPresetStateProperty("mute2", false);
    EXPECT_TRUE(source.presetModified);
    plugin.removePluginListener(&listener);
}

TEST_F(PresetFileTest, TheNameIsThePathInTheFolderWithTheExtensionAsWritten)
{
    TestProcessor source;
    ASSERT_TRUE(source.savePreset(pathOf("Loud.zvp"), false));
    ASSERT_TRUE(folder.getChildFile("Drums").createDirectory());
    // An upper-case extension is not stripped, so this copy's name keeps its .ZVP.
    ASSERT_TRUE(folder.getChildFile("Loud.zvp").copyFileTo(folder.getChildFile("Drums/Loud.ZVP")));
    ASSERT_TRUE(
        folder.getChildFile("Loud.zvp").copyFileTo(home.getFolder().getChildFile("Elsewhere.zvp")));

    const struct
    {
        juce::String path;
        const char* name;
    } cases[] = {
        {pathOf("Loud.zvp"), "Loud"},
        {pathOf("Drums/Loud.ZVP"), "Drums/Loud.ZVP"},
        {home.getFolder().getChildFile("Elsewhere.zvp").getFullPathName(), "../Elsewhere"},
    };
    // A file outside the folder is named by its path relative to the folder, here one level up in
    // the home.
    for (const auto& c : cases)
    {
        ASSERT_TRUE(plugin.loadPreset(c.path)) << c.path;
        EXPECT_EQ(guarded(plugin).presetCurrent.get(), c.name);
    }
}

TEST_F(PresetFileTest, APresetWithoutFlagsLeavesTheStateWithoutThem)
{
    TestProcessor source;
    source.setPlain(satDrive, 20.0f);
    // The tree of a processor that never set a flag has no preset_state child, and its bytes are
    // written raw as the preset.
    auto tree = guarded(source).valueTreeState.copyState();
    ASSERT_FALSE(tree.getChildWithName("preset_state").isValid());
    const auto bytes = bytesOf(tree);
    ASSERT_TRUE(folder.getChildFile("Plain.zvp").replaceWithData(bytes.getData(), bytes.getSize()));

    // This flag must vanish after the load, because the loaded state has no preset_state node and
    // none is created.
    plugin.setPresetStateProperty("solo1", true);
    ASSERT_TRUE(plugin.loadPreset(pathOf("Plain.zvp")));
    EXPECT_FALSE(guarded(plugin).valueTreeState.state.getChildWithName("preset_state").isValid());
    EXPECT_EQ(plugin.parameter(satDrive).get(), 20.0f);
}

TEST_F(PresetFileTest, SavingCreatesMissingFolders)
{
    plugin.setPlain(satColor, 33.0f);
    ASSERT_TRUE(plugin.savePreset(pathOf("New/Deeper/Still/Fresh.zvp"), true));
    EXPECT_EQ(guarded(plugin).presetCurrent.get(), "New/Deeper/Still/Fresh");

    // A second processor reads the file, so the value comes from disk and not from the first
    // processor.
    TestProcessor other;
    other.setPresetFolder(folder.getFullPathName());
    ASSERT_TRUE(other.loadPreset(pathOf("New/Deeper/Still/Fresh.zvp")));
    EXPECT_EQ(other.parameter(satColor).get(), 33.0f);
}

// Sets up Keep.zvp as the current, saved preset with sat_drive 10, then unsaved edits (sat_drive
// 90 and mute0), so a failed save can be checked for leaving file, name, modified flag and
// reference as they were.
class FailedSave : public PresetFileTest
{
protected:
    void SetUp() override
    {
        PresetFileTest::SetUp();
        // The current preset and its file, then a change not yet saved.
        plugin.setPlain(satDrive, 10.0f);
        ASSERT_TRUE(plugin.savePreset(pathOf("Keep.zvp"), true));
        oldContent = contentOf(folder.getChildFile("Keep.zvp"));
        plugin.setPlain(satDrive, 90.0f);
        plugin.setPresetStateProperty("mute0", true);
        ASSERT_TRUE(plugin.presetModified);
        reference = plugin.getPresetReference();
    }

    // Checks the file bytes, the listing (no temporary file left), the name, the modified flag,
    // and that the reference is still the very same tree object, since ValueTree == compares
    // identity.
    void expectNothingChanged()
    {
        EXPECT_EQ(contentOf(folder.getChildFile("Keep.zvp")), oldContent);
        EXPECT_EQ(filesIn(folder), juce::StringArray{"Keep.zvp"});
        EXPECT_EQ(guarded(plugin).presetCurrent.get(), "Keep");
        EXPECT_TRUE(plugin.presetModified);
        EXPECT_TRUE(plugin.getPresetReference() == reference);
    }

    juce::MemoryBlock oldContent;
    juce::ValueTree reference;
};

TEST_F(FailedSave, AWriteThatFailsMidwayKeepsTheOldFile)
{
    // Files of this process may not grow beyond 64 bytes: the write fails part way through,
    // as on a full disk.
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // SIGXFSZ would end the process when the size limit is hit; while it is ignored, the write
    // call fails instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    limited.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The old file must be larger than the limit, or the new save could fit and succeed.
    ASSERT_GT(oldContent.getSize(), 64u);

    const bool saved = plugin.savePreset(pathOf("Keep.zvp"), true);

    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(saved);
    expectNothingChanged();
}

TEST_F(FailedSave, PathsThatCannotBeWrittenAreRefused)
{
    ASSERT_TRUE(folder.getChildFile("Notes.txt").replaceWithText("not a folder"));
    ASSERT_TRUE(folder.getChildFile("AFolder.zvp").createDirectory());
    // A path running through a plain file, a path that is a folder, a relative path and an empty
    // path are each refused.
    for (const juce::String& path : {pathOf("Notes.txt/Inside.zvp"), pathOf("AFolder.zvp"),
                                     juce::String("Relative/Keep.zvp"), juce::String()})
    {
        EXPECT_FALSE(plugin.savePreset(path, true)) << path;
        EXPECT_EQ(contentOf(folder.getChildFile("Keep.zvp")), oldContent);
        EXPECT_EQ(guarded(plugin).presetCurrent.get(), "Keep");
        EXPECT_TRUE(plugin.presetModified);
    }
    // The obstacles are removed before expectNothingChanged, which wants Keep.zvp alone in the
    // folder.
    ASSERT_TRUE(folder.getChildFile("Notes.txt").deleteFile());
    ASSERT_TRUE(folder.getChildFile("AFolder.zvp").deleteRecursively());
    expectNothingChanged();
}

TEST_F(FailedSave, AReadOnlyFolderKeepsTheOldFile)
{
    // The superuser ignores the 0555 mode, so for it the save would succeed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the superuser";
    // Mode 0555 removes write permission from the folder, so no file can be created or renamed
    // inside it.
    ASSERT_EQ(::chmod(folder.getFullPathName().toRawUTF8(), 0555), 0);
    const bool saved = plugin.savePreset(pathOf("Keep.zvp"), true);
    ::chmod(folder.getFullPathName().toRawUTF8(), 0755);
    EXPECT_FALSE(saved);
    expectNothingChanged();
}

TEST_F(PresetFileTest, RefusedFilesChangeNothing)
{
    TestProcessor source;
    source.setPlain(satDrive, 30.0f);
    const auto goodTree = guarded(source).valueTreeState.copyState();
    const auto good = bytesOf(goodTree);

    // The refused contents: a tree of another type, an infinite value, the text nan as a value, 2
    // MiB of padding in an otherwise valid tree, and a file with its last byte cut off.
    juce::ValueTree otherType("Other");
    otherType.copyPropertiesAndChildrenFrom(goodTree, nullptr);
    auto notANumber = goodTree.createCopy();
    parameterChild(notANumber, "sat_drive")
        .setProperty("value", std::numeric_limits<double>::infinity(), nullptr);
    auto nanText = goodTree.createCopy();
    parameterChild(nanText, "sat_drive").setProperty("value", "nan", nullptr);
    auto oversized = goodTree.createCopy();
    oversized.setProperty("padding", juce::MemoryBlock(2 * 1024 * 1024, true), nullptr);
    juce::MemoryBlock truncated(good);
    truncated.setSize(good.getSize() - 1);

    const struct
    {
        const char* name;
        juce::MemoryBlock content;
    } files[] = {
        {"Empty.zvp", {}},
        {"Text.zvp", juce::MemoryBlock("not a preset", 12)},
        {"Other.zvp", bytesOf(otherType)},
        {"Infinite.zvp", bytesOf(notANumber)},
        {"NaN text.zvp", bytesOf(nanText)},
        {"Oversized.zvp", bytesOf(oversized)},
        {"Truncated.zvp", truncated},
    };
    for (const auto& file : files)
        ASSERT_TRUE(folder.getChildFile(file.name).replaceWithData(file.content.getData(),
                                                                   file.content.getSize()));
    ASSERT_TRUE(folder.getChildFile("Folder.zvp").createDirectory());
    // A named pipe joins the paths: a file that is neither regular data nor a folder.
    ASSERT_EQ(::mkfifo(pathOf("Pipe.zvp").toRawUTF8(), 0600), 0);

    // A current preset with an undoable edit and soft bypass on gives each failed load something
    // it could disturb.
    plugin.setPlain(subDriveB, 40.0f);
    ASSERT_TRUE(plugin.savePreset(pathOf("Current.zvp"), true));
    guarded(plugin).undoManager.beginNewTransaction();
    parameterChild(guarded(plugin).valueTreeState.state, "sat_color")
        .setProperty("value", 5.0, &guarded(plugin).undoManager);
    plugin.setSoftBypass(true);
    // The state object itself is kept, so == below can show that no load swapped in another tree.
    const auto stateObject = guarded(plugin).valueTreeState.state;
    const auto before = stateObject.createCopy();
    const auto abOther = plugin.getABOther();
    const auto reference = plugin.getPresetReference();

    // Current.zvp alone is a relative path and must be refused even though a file of that name
    // exists in the folder.
    juce::StringArray paths{pathOf("Missing.zvp"), pathOf("Folder.zvp"), pathOf("Pipe.zvp"),
                            "Current.zvp"};
    for (const auto& file : files)
        paths.add(pathOf(file.name));
    for (const auto& path : paths)
    {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(plugin.loadPreset(path));
        EXPECT_TRUE(guarded(plugin).valueTreeState.state == stateObject);
        EXPECT_TRUE(guarded(plugin).valueTreeState.state.isEquivalentTo(before));
        EXPECT_EQ(plugin.parameter(satColor).get(), 5.0f);
        EXPECT_TRUE(guarded(plugin).undoManager.canUndo());
        EXPECT_TRUE(plugin.getABOther() == abOther);
        EXPECT_TRUE(plugin.getPresetReference() == reference);
        EXPECT_EQ(guarded(plugin).presetCurrent.get(), "Current");
        EXPECT_TRUE(plugin.presetModified);
        EXPECT_TRUE(plugin.isSoftBypassed());
    }
}

TEST_F(PresetFileTest, FactoryPresetsAreCopiedIntoThePresetFolder)
{
    // Installed under the build's prefix.
    const auto installed = plugin.IPlugin::getFactoryPresetFolder();
    // The call is qualified with IPlugin, so no TestProcessor override is used; the installed
    // folder ends in the share path under the build's prefix.
    EXPECT_TRUE(installed.getFullPathName().endsWith("/share/Vandrell/Factory Presets/Corvane"))
        << installed.getFullPathName();
    // Beside the manual, in the maker's data folder.
    EXPECT_EQ(installed.getParentDirectory().getParentDirectory(), plugin.getMakerDataFolder());

    // Factory presets are written into a folder in the temporary home, and
    // plugin.factoryPresetFolder is then set to it.
    const auto factory = home.getFolder().getChildFile("Factory");
    TestProcessor source;
    source.setPlain(satDrive, 50.0f);
    ASSERT_TRUE(source.savePreset(factory.getChildFile("Warm.zvp").getFullPathName(), false));
    ASSERT_TRUE(
        source.savePreset(factory.getChildFile("Kicks/Tight.zvp").getFullPathName(), false));
    // Warm.zvp already exists with other content, while Mine.zvp has no factory counterpart.
    ASSERT_TRUE(folder.getChildFile("Warm.zvp").replaceWithText("the user's old copy"));
    ASSERT_TRUE(folder.getChildFile("Mine.zvp").replaceWithText("the user's own"));

    // Without a factory folder nothing happens.
    plugin.factoryPresetFolder = home.getFolder().getChildFile("NoFactory");
    plugin.restoreFactoryPresets();
    EXPECT_EQ(filesIn(folder), (juce::StringArray{"Mine.zvp", "Warm.zvp"}));

    plugin.factoryPresetFolder = factory;
    // A plain restore overwrites Warm.zvp with the factory bytes, adds Kicks/Tight.zvp with its
    // subfolder and leaves Mine.zvp as it was.
    plugin.restoreFactoryPresets();
    EXPECT_EQ(filesIn(folder), (juce::StringArray{"Kicks/Tight.zvp", "Mine.zvp", "Warm.zvp"}));
    EXPECT_EQ(contentOf(folder.getChildFile("Warm.zvp")),
              contentOf(factory.getChildFile("Warm.zvp")));
    EXPECT_EQ(folder.getChildFile("Mine.zvp").loadFileAsString(), "the user's own");
    ASSERT_TRUE(plugin.loadPreset(pathOf("Kicks/Tight.zvp")));
    EXPECT_EQ(guarded(plugin).presetCurrent.get(), "Kicks/Tight");
    EXPECT_EQ(plugin.parameter(satDrive).get(), 50.0f);
}

// A restore never replaces the user's own changes unasked: the menu counts them first, and may
// restore only what is missing. Replacing the current preset's file measures "modified" anew.
TEST_F(PresetFileTest, FactoryRestoreCountsChangedFilesAndReplacesThemOnlyWhenAsked)
{
    const auto factory = home.getFolder().getChildFile("Factory");
    plugin.factoryPresetFolder = factory;
    TestProcessor source;
    source.setPlain(satDrive, 50.0f);
    for (const char* name : {"Warm.zvp", "Gentle Sub.zvp", "Kicks/Tight.zvp"})
        ASSERT_TRUE(source.savePreset(factory.getChildFile(name).getFullPathName(), false));
    // Warm.zvp in the folder is byte-identical to the factory copy, so it is not counted as
    // changed, while Kicks/Tight.zvp is missing.
    ASSERT_TRUE(factory.getChildFile("Warm.zvp").copyFileTo(folder.getChildFile("Warm.zvp")));

    // The user saved over a factory preset, which is current and unmodified.
    plugin.setPlain(subGainA, -6.0f);
    ASSERT_TRUE(plugin.savePreset(pathOf("Gentle Sub.zvp"), true));
    const auto mine = contentOf(folder.getChildFile("Gentle Sub.zvp"));
    ASSERT_FALSE(plugin.presetModified);
    // Only Gentle Sub.zvp differs from its factory file; a missing file is not counted.
    EXPECT_EQ(plugin.countFactoryPresetsReplacingChanges(), 1);

    // Keeping the user's files restores only what is missing.
    plugin.restoreFactoryPresets(false);
    // With false, the missing Kicks/Tight.zvp is added, Gentle Sub.zvp keeps the user's bytes and
    // the count stays at 1.
    EXPECT_EQ(filesIn(folder),
              (juce::StringArray{"Gentle Sub.zvp", "Kicks/Tight.zvp", "Warm.zvp"}));
    EXPECT_EQ(contentOf(folder.getChildFile("Gentle Sub.zvp")), mine);
    EXPECT_FALSE(plugin.presetModified);
    EXPECT_EQ(plugin.countFactoryPresetsReplacingChanges(), 1);

    RecordingListener listener("listener", events);
    plugin.addPluginListener(&listener);
    // With true, changed files are replaced as well, after which none differ.
    plugin.restoreFactoryPresets(true);
    plugin.removePluginListener(&listener);
    EXPECT_EQ(contentOf(folder.getChildFile("Gentle Sub.zvp")),
              contentOf(factory.getChildFile("Gentle Sub.zvp")));
    EXPECT_EQ(plugin.countFactoryPresetsReplacingChanges(), 0);
    // The window still holds the user's values, which the file no longer does.
    EXPECT_EQ(guarded(plugin).presetCurrent.get(), "Gentle Sub");
    // The current preset's file changed under it, so modified is measured again against the new
    // file, and the only event heard is flags.
    EXPECT_TRUE(plugin.presetModified);
    EXPECT_EQ(events, Events{"flags listener"});
    // Loading the replaced file gives the factory value and clears the modified flag.
    ASSERT_TRUE(plugin.loadPreset(pathOf("Gentle Sub.zvp")));
    EXPECT_EQ(plugin.parameter(satDrive).get(), 50.0f);
    EXPECT_FALSE(plugin.presetModified);
}
} // namespace
