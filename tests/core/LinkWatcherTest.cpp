// Linked columns on the real processor: controls are moved as the editor moves them (a gesture,
// then values with host notification), and the host's view is recorded as it would see it.
#include "core/LinkWatcher.h"

#include "tests/support/GuardedState.h"
#include "tests/support/TemporaryHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <thread>

namespace
{
using zv::test::guarded;
using namespace zv::xq::corvane::v1;
using Watcher = CorvaneProcessor::LinkWatcher;

// What the host hears of gestures, per parameter index.
class GestureCounter : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        ++begun[index];
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        ++ended[index];
    }

    std::map<int, int> begun, ended;
};

class LinkWatcherTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    zv::test::TemporaryHome home;
    CorvaneProcessor processor;
    Watcher& watcher = *processor.linkWatcher;

    juce::AudioParameterFloat& parameter(int key) { return *processor.parameterMap.at(key); }
    float plain(int key) { return parameter(key).get(); }

    // As the editor's controls write a value: normalised, with host notification.
    void move(int key, float plainValue)
    {
        auto& p = parameter(key);
        p.setValueNotifyingHost(p.convertTo0to1(plainValue));
    }

    // Press on a control of a linked column, then drag it through the values.
    void press(int key)
    {
        if (watcher.isLinked(columnOfKey(key)))
            watcher.captureReferences(columnOfKey(key));
        parameter(key).beginChangeGesture();
    }

    static int columnOfKey(int key)
    {
        if (key == satGain)
            return 3;
        return (key >= subAttackA ? key - subAttackA : key - subGainA) % 3;
    }
};

TEST_F(LinkWatcherTest, TheLevelRowMovesByTheSameDecibels)
{
    move(subGainA, -6.0f);
    move(subGainB, -12.0f);
    move(subGainC, -20.0f);
    move(satGain, -30.0f);
    watcher.setLinked(0, true);
    watcher.setLinked(1, true);

    press(subGainA);
    EXPECT_EQ(watcher.activeColumn, 0);
    move(subGainA, -3.0f);
    EXPECT_FLOAT_EQ(plain(subGainB), -9.0f);
    EXPECT_FLOAT_EQ(plain(subGainC), -20.0f); // not linked
    EXPECT_FLOAT_EQ(plain(satGain), -30.0f);

    // Equal moves in dB, not in the piecewise normalised value.
    move(subGainA, -40.0f);
    EXPECT_FLOAT_EQ(plain(subGainB), -46.0f);

    // A linked saturation column follows the level row too.
    watcher.setLinked(3, true);
    move(subGainA, -36.0f);
    EXPECT_FLOAT_EQ(plain(subGainB), -42.0f);
    EXPECT_FLOAT_EQ(plain(satGain), -26.0f);
    watcher.endAllGestures();
}

TEST_F(LinkWatcherTest, FollowersStopAtTheRangeEndsWithoutLosingTheirDistance)
{
    const struct
    {
        const char* name;
        int moved, follower;
        float movedStart, followerStart;
        std::vector<std::pair<float, float>> steps; // moved control's value, follower's value
    } cases[] = {
        {"level, bottom",
         subGainA,
         subGainB,
         0.0f,
         -90.0f,
         {{-20.0f, -100.0f}, {-15.0f, -100.0f}, {-5.0f, -95.0f}, {0.0f, -90.0f}}},
        {"level, top",
         subGainB,
         subGainC,
         0.0f,
         6.0f,
         {{10.0f, 12.0f}, {8.0f, 12.0f}, {4.0f, 10.0f}, {0.0f, 6.0f}}},
        {"drive, top",
         subDriveC,
         subDriveA,
         50.0f,
         80.0f,
         {{90.0f, 100.0f}, {70.0f, 100.0f}, {60.0f, 90.0f}, {50.0f, 80.0f}}},
        {"attack, bottom",
         subAttackA,
         subAttackC,
         30.0f,
         10.0f,
         {{0.0f, 0.0f}, {15.0f, 0.0f}, {30.0f, 10.0f}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CorvaneProcessor fresh;
        auto& w = *fresh.linkWatcher;
        auto set = [&fresh](int key, float value)
        {
            auto& p = *fresh.parameterMap.at(key);
            p.setValueNotifyingHost(p.convertTo0to1(value));
        };
        set(c.moved, c.movedStart);
        set(c.follower, c.followerStart);
        for (int column = 0; column < 4; ++column)
            w.setLinked(column, true);

        w.captureReferences(columnOfKey(c.moved));
        fresh.parameterMap.at(c.moved)->beginChangeGesture();
        for (const auto& [moved, follower] : c.steps)
        {
            set(c.moved, moved);
            EXPECT_NEAR(fresh.parameterMap.at(c.follower)->get(), follower, 1e-4f) << moved;
        }
        w.endAllGestures();
    }
}

TEST_F(LinkWatcherTest, EachRowMovesOnlyItsOwnMembers)
{
    for (int column = 0; column < 4; ++column)
        watcher.setLinked(column, true);
    move(subDriveA, 10.0f);
    move(subDriveB, 20.0f);
    move(subBodyB, 5.0f);

    press(subDriveA);
    move(subDriveA, 30.0f);
    EXPECT_EQ(plain(subDriveB), 40.0f);
    EXPECT_EQ(plain(subDriveC), 20.0f);
    // The saturation column has no member in the drive row; other rows stay.
    EXPECT_EQ(plain(satDrive), 0.0f);
    EXPECT_EQ(plain(subBodyB), 5.0f);
    EXPECT_EQ(plain(subGainB), -100.0f);
    watcher.endAllGestures();
}

// A host in touch or latch mode writes every parameter with an open gesture: only the members that
// can move get one, or dragging one column would flatten the automation of the unlinked ones.
TEST_F(LinkWatcherTest, AGestureBeginsOneGestureOnEachLinkedRowMemberUntilAllAreEnded)
{
    GestureCounter host;
    processor.addListener(&host);
    watcher.setLinked(1, true);
    watcher.setLinked(2, true);

    parameter(subDynamicsC).beginChangeGesture();
    EXPECT_EQ(host.begun, (std::map<int, int>{{subDynamicsB, 1}, {subDynamicsC, 1}}));
    EXPECT_EQ(watcher.activeColumn, 2);
    EXPECT_FALSE(watcher.gestureFlags[subDynamicsA]);
    for (const int key : {subDynamicsB, subDynamicsC})
        EXPECT_TRUE(watcher.gestureFlags[static_cast<std::size_t>(key)]) << key;

    // Pressing the same control again while the others are still open begins only its own.
    parameter(subDynamicsC).endChangeGesture();
    EXPECT_EQ(host.ended, (std::map<int, int>{{subDynamicsC, 1}}));
    parameter(subDynamicsC).beginChangeGesture();
    EXPECT_EQ(host.begun[subDynamicsC], 2);
    EXPECT_EQ(host.begun[subDynamicsB], 1);
    parameter(subDynamicsC).endChangeGesture();

    watcher.endAllGestures();
    EXPECT_EQ(host.ended, (std::map<int, int>{{subDynamicsB, 1}, {subDynamicsC, 2}}));
    for (const bool flag : watcher.gestureFlags)
        EXPECT_FALSE(flag);

    // Sat belongs to the level row: linked, it gets a gesture with the others.
    host.begun.clear();
    watcher.setLinked(3, true);
    parameter(subGainB).beginChangeGesture();
    EXPECT_EQ(host.begun, (std::map<int, int>{{subGainB, 1}, {subGainC, 1}, {satGain, 1}}));
    watcher.endAllGestures();

    // An unlinked column moves nothing else and opens nothing else.
    host.begun.clear();
    watcher.activeColumn = Watcher::noColumn;
    parameter(subGainA).beginChangeGesture();
    EXPECT_EQ(host.begun, (std::map<int, int>{{subGainA, 1}}));
    EXPECT_EQ(watcher.activeColumn, Watcher::noColumn);
    parameter(subGainA).endChangeGesture();

    // A parameter outside the rows opens nothing else, and its control ends its gesture itself.
    host.begun.clear();
    parameter(satColor).beginChangeGesture();
    EXPECT_EQ(host.begun, (std::map<int, int>{{satColor, 1}}));
    EXPECT_FALSE(watcher.gestureFlags[satColor]);
    parameter(satColor).endChangeGesture();
    processor.removeListener(&host);
}

TEST_F(LinkWatcherTest, OnlyTheActiveColumnMovingInsideAGestureMovesOthers)
{
    watcher.setLinked(0, true);
    watcher.setLinked(1, true);
    move(subGainA, -20.0f);
    move(subGainB, -30.0f);
    watcher.captureReferences(0);

    // No open gesture: a host's automation, say.
    move(subGainA, -10.0f);
    EXPECT_EQ(plain(subGainB), -30.0f);

    // The other linked column, gesture open, is not the one being dragged.
    parameter(subGainB).beginChangeGesture();
    move(subGainB, -25.0f);
    EXPECT_EQ(plain(subGainA), -10.0f);
    watcher.endAllGestures();

    // The dragged column moving off the message thread (automation during the drag).
    watcher.captureReferences(0);
    parameter(subGainA).beginChangeGesture();
    std::thread automation([this] { move(subGainA, 0.0f); });
    automation.join();
    EXPECT_EQ(plain(subGainA), 0.0f);
    EXPECT_EQ(plain(subGainB), -25.0f);
    watcher.endAllGestures();
}

TEST_F(LinkWatcherTest, LinkFlagsLiveInThePresetStateAndUnlinkingStopsTheDrag)
{
    // A missing flag reads as not linked, and reading creates nothing.
    for (int column = 0; column < 5; ++column)
        EXPECT_FALSE(watcher.isLinked(column));
    EXPECT_FALSE(watcher.isLinked(7));
    EXPECT_FALSE(
        guarded(processor).valueTreeState.state.getChildWithName("preset_state").isValid());

    watcher.setLinked(0, true);
    watcher.setLinked(1, true);
    watcher.setLinked(2, true);
    EXPECT_EQ(processor.getPresetStateProperty("link1"), juce::var(true));
    EXPECT_FALSE(guarded(processor).undoManager.canUndo());

    watcher.captureReferences(0);
    watcher.setLinked(2, false); // another column: A stays active
    EXPECT_EQ(watcher.activeColumn, 0);
    EXPECT_FALSE(watcher.isLinked(2));

    parameter(subGainA).beginChangeGesture();
    move(subGainA, -50.0f);
    EXPECT_FLOAT_EQ(plain(subGainB), -50.0f);
    EXPECT_EQ(plain(subGainC), -100.0f);

    watcher.setLinked(0, false); // the active column
    EXPECT_EQ(watcher.activeColumn, Watcher::noColumn);
    move(subGainA, -20.0f);
    EXPECT_FLOAT_EQ(plain(subGainB), -50.0f);
    watcher.endAllGestures();
}
} // namespace

namespace
{
// Every way a state is installed, each leaving A unlinked and B, C linked, with the levels of the
// test below. The references were captured for A before.
using Installer = std::function<void(CorvaneProcessor&, const juce::File& folder)>;

void linkOnlyBAndC(CorvaneProcessor& processor)
{
    processor.linkWatcher->setLinked(0, false);
    processor.linkWatcher->setLinked(1, true);
    processor.linkWatcher->setLinked(2, true);
}

struct StateInstallCase
{
    const char* name;
    Installer prepare; // before the references are captured
    Installer install;
};

const StateInstallCase stateInstallCases[] = {
    {"preset load", [](CorvaneProcessor&, const juce::File&) {},
     [](CorvaneProcessor& processor, const juce::File& folder)
     {
         CorvaneProcessor source;
         juce::MemoryBlock blob;
         processor.getStateInformation(blob);
         source.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
         linkOnlyBAndC(source);
         const auto file = folder.getChildFile("BC.zvp").getFullPathName();
         ASSERT_TRUE(source.savePreset(file, false));
         ASSERT_TRUE(processor.loadPreset(file));
     }},
    {"host restore", [](CorvaneProcessor&, const juce::File&) {},
     [](CorvaneProcessor& processor, const juce::File&)
     {
         CorvaneProcessor source;
         juce::MemoryBlock blob;
         processor.getStateInformation(blob);
         source.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
         linkOnlyBAndC(source);
         source.getStateInformation(blob);
         processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
     }},
    {"A/B swap",
     [](CorvaneProcessor& processor, const juce::File&)
     {
         linkOnlyBAndC(processor);
         processor.copyStateToOther();
         processor.linkWatcher->setLinked(0, true);
     },
     [](CorvaneProcessor& processor, const juce::File&) { processor.swapABState(); }},
    {"undo of a swap",
     [](CorvaneProcessor& processor, const juce::File&)
     {
         linkOnlyBAndC(processor);
         processor.copyStateToOther();
         processor.linkWatcher->setLinked(0, true);
         processor.swapABState();
         processor.swapABState();
     },
     [](CorvaneProcessor& processor, const juce::File&) { guarded(processor).undoManager.undo(); }},
};
} // namespace

TEST_F(LinkWatcherTest, AfterAStateIsInstalledAnUnlinkedColumnDragsNothing)
{
    for (const auto& installCase : stateInstallCases)
    {
        SCOPED_TRACE(installCase.name);
        CorvaneProcessor target;
        auto& targetWatcher = *target.linkWatcher;
        for (const auto& [key, value] : {std::pair{subGainA, -20.0f}, {subGainB, -40.0f},
                                         {subGainC, -60.0f}})
            target.parameterMap.at(key)->setValueNotifyingHost(
                target.parameterMap.at(key)->convertTo0to1(value));
        for (int column = 0; column < 3; ++column)
            targetWatcher.setLinked(column, true);
        installCase.prepare(target, home.getFolder());

        targetWatcher.captureReferences(0);
        installCase.install(target, home.getFolder());
        ASSERT_FALSE(targetWatcher.isLinked(0));
        ASSERT_TRUE(targetWatcher.isLinked(1));
        EXPECT_EQ(targetWatcher.activeColumn, Watcher::noColumn);

        auto& a = *target.parameterMap.at(subGainA);
        a.beginChangeGesture();
        a.setValueNotifyingHost(a.convertTo0to1(-10.0f));
        EXPECT_FLOAT_EQ(target.parameterMap.at(subGainB)->get(), -40.0f);
        EXPECT_FLOAT_EQ(target.parameterMap.at(subGainC)->get(), -60.0f);
        a.endChangeGesture();
        targetWatcher.endAllGestures();
    }
}
