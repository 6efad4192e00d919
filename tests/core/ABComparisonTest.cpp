// A/B comparison and the undo history: the copy, the swap as an undoable step of its own, what
// travels with a side and what stays with the instance, and the history's limits.
#include "core/IPlugin.h"
#include "core/UndoableSymmetricFunction.h"

#include "tests/core/TestProcessor.h"
#include "tests/support/GuardedState.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
using zv::test::guarded;
using namespace zv::xq::corvane::v1;
using zv::test::TestProcessor;
using zv::xq::IPlugin;

// Reads the value written into the state tree, which the tests set against parameter(...).get(),
// the live value; the two differ for a value set but not yet written back.
float storedValue(IPlugin& plugin, const char* identifier)
{
    return static_cast<float>(
        guarded(plugin).valueTreeState.state.getChildWithProperty("id", identifier)["value"]);
}

// A user's change: a transaction of its own, written as the parameter state writes it.
void changeWithUndo(IPlugin& plugin, const char* identifier, double value)
{
    // Starting a transaction first keeps the change a step of its own, so an undo reverts it alone
    // and not together with an earlier copy or swap; passing the undo manager to setProperty is
    // what records it.
    guarded(plugin).undoManager.beginNewTransaction();
    guarded(plugin)
        .valueTreeState.state.getChildWithProperty("id", identifier)
        .setProperty("value", value, &guarded(plugin).undoManager);
}

// Counts the undo history broadcaster's notices; they arrive asynchronously, so each check calls
// dispatchPendingMessages first, and notices still pending together arrive as one.
class ChangeCounter : public juce::ChangeListener
{
public:
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// Members are built in order and destroyed in reverse, so JUCE's message system and the temporary
// home outlive the plugin; the home also holds the preset folder of the loading test.
class ABComparisonTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    zv::test::TemporaryHome home;
    TestProcessor plugin;
};

// Traces abState through a session: 0 after the copy, 1 once this side is edited, 2 after the
// swap, back to 1 on undo and 2 on redo.
TEST_F(ABComparisonTest, CopyChangeSwapUndoAndRedo)
{
    ChangeCounter undoButtons;
    plugin.getUndoHistoryBroadcaster().addChangeListener(&undoButtons);

    // Values not yet written back to the tree are part of the copy: it is what the user hears.
    plugin.setPlain(satDrive, 30.0f);
    plugin.copyStateToOther();
    EXPECT_EQ(plugin.abState, 0);
    EXPECT_TRUE(plugin.getABOther().isEquivalentTo(guarded(plugin).valueTreeState.state));
    // ValueTree's == compares identity, so this shows the other side is a separate tree with equal
    // content.
    EXPECT_FALSE(plugin.getABOther() == guarded(plugin).valueTreeState.state);
    EXPECT_EQ(static_cast<float>(plugin.getABOther().getChildWithProperty("id", "sat_drive")["value"]),
              30.0f);
    plugin.getUndoHistoryBroadcaster().dispatchPendingMessages();
    EXPECT_EQ(undoButtons.count, 1);

    changeWithUndo(plugin, "sat_color", 40.0);
    EXPECT_EQ(plugin.abState, 1);

    undoButtons.count = 0;
    // The swap takes the other side's values: color back to its default 0, drive at the 30 it had
    // when copied, while the edited 40 moves to the other side.
    plugin.swapABState();
    EXPECT_EQ(plugin.abState, 2);
    EXPECT_EQ(plugin.parameter(satColor).get(), 0.0f); // the old sound
    EXPECT_EQ(plugin.parameter(satDrive).get(), 30.0f);
    EXPECT_EQ(static_cast<float>(plugin.getABOther().getChildWithProperty("id", "sat_color")["value"]),
              40.0f);
    plugin.getUndoHistoryBroadcaster().dispatchPendingMessages();
    EXPECT_EQ(undoButtons.count, 1);

    ASSERT_TRUE(guarded(plugin).undoManager.undo());
    EXPECT_EQ(plugin.abState, 1);
    EXPECT_EQ(plugin.parameter(satColor).get(), 40.0f);
    EXPECT_EQ(storedValue(plugin, "sat_color"), 40.0f);

    ASSERT_TRUE(guarded(plugin).undoManager.redo());
    EXPECT_EQ(plugin.abState, 2);
    EXPECT_EQ(plugin.parameter(satColor).get(), 0.0f);

    // Swapping back and undoing further: the swap and the change before it are two steps.
    plugin.swapABState();
    EXPECT_EQ(plugin.abState, 1);
    EXPECT_EQ(plugin.parameter(satColor).get(), 40.0f);
    // The history now holds the change, the first swap and the swap back: this undo reverts the
    // swap back to the color-0 side, the next reverts the first swap to 40, and the third undoes
    // the change itself.
    ASSERT_TRUE(guarded(plugin).undoManager.undo());
    ASSERT_TRUE(guarded(plugin).undoManager.undo());
    EXPECT_EQ(plugin.abState, 1);
    EXPECT_EQ(plugin.parameter(satColor).get(), 40.0f);
    ASSERT_TRUE(guarded(plugin).undoManager.undo());
    EXPECT_EQ(plugin.parameter(satColor).get(), 0.0f);
    EXPECT_EQ(plugin.abState, 0); // back to the copied sound
    plugin.getUndoHistoryBroadcaster().removeChangeListener(&undoButtons);
}

TEST_F(ABComparisonTest, ASwapOfEqualSidesExchangesNothingButIsAStep)
{
    // The handle and a deep copy let the checks tell the same tree object apart from equal
    // content.
    const auto stateObject = guarded(plugin).valueTreeState.state;
    const auto before = stateObject.createCopy();
    const auto other = plugin.getABOther();

    plugin.swapABState();
    EXPECT_EQ(plugin.abState, 0);
    // The live state stays the same tree object with the same content and the other side stays the
    // same object, yet the swap still enters the history.
    EXPECT_TRUE(guarded(plugin).valueTreeState.state == stateObject);
    EXPECT_TRUE(guarded(plugin).valueTreeState.state.isEquivalentTo(before));
    EXPECT_TRUE(plugin.getABOther() == other);
    ASSERT_TRUE(guarded(plugin).undoManager.canUndo());

    ASSERT_TRUE(guarded(plugin).undoManager.undo());
    EXPECT_EQ(plugin.abState, 0);
    EXPECT_TRUE(plugin.getABOther() == other);
    ASSERT_TRUE(guarded(plugin).undoManager.redo());
    EXPECT_EQ(plugin.abState, 0);
    EXPECT_TRUE(guarded(plugin).valueTreeState.state.isEquivalentTo(before));
}

// Copies first, so the other side holds no preset_state child and soft bypass off, then changes
// all of these on this side before swapping.
TEST_F(ABComparisonTest, FlagsTravelWithASideSoftBypassAndNameStay)
{
    plugin.copyStateToOther();
    plugin.setPlain(satDrive, 30.0f);
    plugin.setPresetStateProperty("mute1", true);
    plugin.setPresetStateProperty("link0", true);
    plugin.setSoftBypass(true);
    guarded(plugin).presetCurrent = "Bass/Deep";

    plugin.swapABState();
    EXPECT_EQ(plugin.parameter(satDrive).get(), 0.0f);
    EXPECT_FALSE(guarded(plugin).valueTreeState.state.getChildWithName("preset_state").isValid());
    EXPECT_TRUE(plugin.isSoftBypassed());
    EXPECT_EQ(guarded(plugin).presetCurrent.get(), "Bass/Deep");

    // Bypass and name change again before swapping back, to show a swap carries neither of them in
    // either direction.
    plugin.setSoftBypass(false);
    guarded(plugin).presetCurrent = "Other";
    plugin.swapABState();
    EXPECT_EQ(plugin.parameter(satDrive).get(), 30.0f);
    EXPECT_EQ(plugin.getPresetStateProperty("mute1"), juce::var(true));
    EXPECT_EQ(plugin.getPresetStateProperty("link0"), juce::var(true));
    EXPECT_FALSE(plugin.isSoftBypassed());
    EXPECT_EQ(guarded(plugin).presetCurrent.get(), "Other");
}

TEST_F(ABComparisonTest, LoadingAPresetClearsTheHistoryASwapDoesNot)
{
    const auto folder = home.getFolder().getChildFile("Presets");
    ASSERT_TRUE(plugin.savePreset(folder.getChildFile("Flat.zvp").getFullPathName(), false));

    changeWithUndo(plugin, "sat_color", 40.0);
    plugin.swapABState();
    EXPECT_EQ(guarded(plugin).undoManager.getUndoDescriptions().size(), 2);

    changeWithUndo(plugin, "sat_drive", 10.0);
    const auto other = plugin.getABOther();
    ASSERT_TRUE(plugin.loadPreset(folder.getChildFile("Flat.zvp").getFullPathName()));
    // The load empties both undo and redo, while the other side is the same tree as before it.
    EXPECT_FALSE(guarded(plugin).undoManager.canUndo());
    EXPECT_FALSE(guarded(plugin).undoManager.canRedo());
    EXPECT_TRUE(plugin.getABOther() == other); // the other side stays
    EXPECT_EQ(plugin.parameter(satDrive).get(), 0.0f);
}

TEST_F(ABComparisonTest, SwapsAreNeverMergedAndTheHistoryKeepsJuceLimits)
{
    // Drive differs from the other side's default, so every swap changes the sound.
    plugin.setPlain(satDrive, 30.0f);
    // 700 swaps take 33600 units; JUCE's UndoManager keeps 30000 by default, so 75 are dropped and
    // 625 remain, exactly at the limit.
    for (int i = 0; i < 700; ++i)
        plugin.swapABState();
    // 48 units a swap within 30000 units in all: the oldest steps are dropped.
    EXPECT_EQ(guarded(plugin).undoManager.getUndoDescriptions().size(), 625);
    EXPECT_EQ(guarded(plugin).undoManager.getNumberOfUnitsTakenUpByStoredCommands(), 30000);

    // Each undo is one swap: the sound alternates.
    const float now = plugin.parameter(satDrive).get();
    ASSERT_TRUE(guarded(plugin).undoManager.undo());
    EXPECT_NE(plugin.parameter(satDrive).get(), now);
    ASSERT_TRUE(guarded(plugin).undoManager.undo());
    EXPECT_EQ(plugin.parameter(satDrive).get(), now);
}

TEST_F(ABComparisonTest, TheUndoableStepRunsItsFunctionBothWays)
{
    int runs = 0;
    // The same function serves perform and undo, so the count reaches 2 whichever way it runs.
    IPlugin::UndoableSymmetricFunction step([&runs] { ++runs; });
    EXPECT_TRUE(step.perform());
    EXPECT_TRUE(step.undo());
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(step.getSizeInUnits(), 48);
    IPlugin::UndoableSymmetricFunction other([] {});
    // A null coalesced action means the UndoManager never merges two steps, which is why each of
    // the 700 swaps stays a step.
    EXPECT_EQ(step.createCoalescedAction(&other), nullptr);
}
} // namespace
