// The product editor on a real processor, headless: every child's place, the labels shown, stereo
// against multichannel layouts, mute and solo with their modifiers and the mute parameters they
// set, a window that opens over any state without changing what plays, links, the paired
// Original/Output drag, the meters, the channel-weighting panel, and mutes that survive a saved
// state without any editor.
#include "editor/corvane/CorvaneEditor.h"
#include "core/LinkWatcher.h"
#include "tests/editor/BassNotes.h"
#include "tests/editor/ControlTestSupport.h"
#include "tests/editor/ShellFixture.h"
#include "tests/support/GuardedState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <vector>

namespace
{
using zv::xq::corvane::v1::CorvaneEditor;
using zv::xq::corvane::v1::CorvaneProcessor;
using Rect = juce::Rectangle<int>;
using zv::test::playBass;

// Modifier sets passed to click() and to the mouse events; `none` is empty, so a click with it is
// a plain click with no modifier held.
const juce::ModifierKeys none{};
const juce::ModifierKeys shift{juce::ModifierKeys::shiftModifier};
const juce::ModifierKeys alt{juce::ModifierKeys::altModifier};
const juce::ModifierKeys ctrlKey{juce::ModifierKeys::ctrlModifier};

// Records what reaches the host: value notifications and gestures, by parameter index.
struct HostRecorder : juce::AudioProcessorListener
{
    // Records the parameter index of each value notification. `changed` is a set, so a parameter
    // that moved several times still counts once.
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        changed.insert(index);
    }
    // Structural changes to the processor are ignored; only value changes and gestures matter to
    // these tests.
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    // Each gesture boundary is stored as text, such as "begin 22", in arrival order. This lets a
    // test check that every begin is followed directly by its own end.
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        gestures.push_back("begin " + std::to_string(index));
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        gestures.push_back("end " + std::to_string(index));
    }
    std::set<int> changed;
    std::vector<std::string> gestures;
};

// Each test opens the editor through the shared shell fixture, which owns `processor`. `shell`
// keeps the window alive until a test resets it or the fixture ends.
class CorvaneEditorTest : public zv::test::ShellFixture
{
protected:
    // Opens the editor as a host does; layout of the processor's buses first.
    CorvaneEditor& open(const juce::AudioChannelSet& layout = juce::AudioChannelSet::stereo())
    {
        // The buses are set before the editor exists, so the editor reads the chosen layout when
        // it is built. A rejected layout fails the test but still opens the editor.
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add(layout);
        buses.outputBuses.add(layout);
        EXPECT_TRUE(processor.setBusesLayout(buses));
        // Assigning `shell` destroys any earlier window first. Tests that open twice also reset it
        // themselves, so two editors never share the processor.
        shell = openEditor();
        auto* main = dynamic_cast<CorvaneEditor*>(shell->mainComponent.get());
        EXPECT_NE(main, nullptr);
        return *main;
    }

    // Calls the editor's listener directly, so no real mouse is involved. The global modifiers are
    // set only for the duration of the call and then cleared, so one case's Shift or Alt never
    // reaches the next click.
    void click(CorvaneEditor& editor, juce::Button& button, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods;
        editor.buttonClicked(&button);
        juce::ModifierKeys::currentModifiers = {};
    }

    // The mute parameters sit at keys 21 to 25, one per column: column 0 is key 21 and column 4
    // (Original) is key 25.
    float muteParameter(int column) { return processor.parameterMap.at(21 + column)->get(); }

    // Reads a preset-state flag such as "mute2" or "solo4", built from a name and a column number.
    bool flag(const char* name, int column)
    {
        return static_cast<bool>(processor.getPresetStateProperty(name + juce::String(column)));
    }

    std::unique_ptr<zv::xq::PluginEditor> shell;
};

TEST_F(CorvaneEditorTest, EveryChildSitsAtItsPlace)
{
    // At the design size, the editor fills the shell from the origin.
    auto& e = open();
    EXPECT_EQ(e.getBounds(), Rect(0, 0, 765, 597));

    // Each expected child is found through a function, so labels are looked up by key only when
    // the check runs.
    struct Place
    {
        const char* what;
        std::function<juce::Component&()> child;
        Rect bounds;
    };
    // `labelAt` keeps the key and asks the editor for that label later. `of` keeps a reference to
    // a component that already exists.
    const auto labelAt = [&e](int key) { return std::function<juce::Component&()>([&e, key]() -> juce::Component& { return e.label(key); }); };
    const auto of = [](juce::Component& c) { return std::function<juce::Component&()>([&c]() -> juce::Component& { return c; }); };
    std::vector<Place> places{
        {"lowest freq", labelAt(29), {27, 134, 42, 19}},
        {"fader A", of(e.subGainFaderA), {69, 134, 63, 278}},
        {"crossover A", labelAt(0), {132, 134, 63, 19}},
        {"fader B", of(e.subGainFaderB), {195, 134, 63, 278}},
        {"crossover B", labelAt(1), {258, 134, 63, 19}},
        {"fader C", of(e.subGainFaderC), {321, 134, 63, 278}},
        {"crossover C", labelAt(2), {384, 134, 63, 19}},
        {"saturation fader", of(e.satGainFader), {457, 134, 63, 278}},
        {"original fader", of(e.originalGainFader), {542, 114, 138, 323}},
        {"output fader", of(e.outputGainFader), {640, 114, 138, 323}},
        {"original M", of(*e.muteButtons[4]), {600, 440, 22, 22}},
        {"sat drive", labelAt(16), {448, 457, 80, 19}},
        {"sat colour", labelAt(17), {448, 502, 80, 19}},
        {"sat low-pass", labelAt(18), {448, 547, 80, 19}},
        {"weighting panel", of(e.lfeMixer), {22, 70, 630, 508}},
    };
    // Left edge of each column's button row, for columns A, B, C and saturation. S sits at x, the
    // link button at x+22 and M at x+44. For example, column B at 193 has its link at 215 and its
    // M at 237.
    const int sx[] = {67, 193, 319, 455};
    for (int column = 0; column < 4; ++column)
    {
        const int x = sx[column];
        places.push_back({"S", of(*e.soloButtons[column]), {x, 409, 22, 22}});
        places.push_back({"link", of(*e.linkButtons[column]), {x + 22, 412, 22, 16}});
        places.push_back({"M", of(*e.muteButtons[column]), {x + 44, 409, 22, 22}});
        // The saturation column has no drive, dynamics, attack or body labels at these keys. Its
        // own labels (16 to 18) are listed above.
        if (column == 3)
            continue;
        // Column labels start 7 pixels left of the buttons. For column A (x 67), drive key 6 sits
        // at 60 and body key 12 at 102.
        places.push_back({"drive", labelAt(6 + column), {x - 7, 457, 80, 19}});
        places.push_back({"dynamics", labelAt(9 + column), {x - 7, 502, 80, 19}});
        places.push_back({"attack", labelAt(26 + column), {x - 7, 547, 38, 19}});
        places.push_back({"body", labelAt(12 + column), {x + 35, 547, 38, 19}});
    }
    for (const auto& place : places)
        EXPECT_EQ(place.child().getBounds(), place.bounds) << place.what;

    // The channel-weighting panel's own children at 630 x 508.
    auto& panel = e.lfeMixer;
    EXPECT_EQ(panel.lfeGainFader.getBounds(), Rect(20, 50, 50, 288));
    EXPECT_EQ(panel.prePostButton.getBounds(), Rect(20, 343, 50, 20));
    EXPECT_EQ(panel.hideButton.getBounds(), Rect(285, 468, 60, 30));
    const int lx[] = {124, 262, 399, 537}, ly[] = {75, 182, 289, 396};
    // A 4 x 4 grid filled row by row. For example, label 5 has i % 4 = 1 and i / 4 = 1, so it sits
    // at (262, 182).
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(panel.weightLabels[i]->getBounds(), Rect(lx[i % 4], ly[i / 4], 68, 20)) << i;
}

// Background, the two-tone panel and the rules, at points no child covers.
TEST_F(CorvaneEditorTest, PaintsThePanelItsDarkerSaturationPartAndTheRules)
{
    auto& e = open();
    // Every colour is sampled from a full render of the editor at points where no child is drawn.
    const auto image = paint(e);
    const auto panel = juce::Colour(0xff021929);
    const auto rule = juce::Colour(0xff1f3441);
    struct Point
    {
        const char* what;
        int x, y;
        juce::Colour colour;
    };
    const Point points[]{
        {"background", 10, 300, juce::Colour(0xff02243b)},
        {"sub panel", 400, 300, panel},
        {"saturation panel", 430, 300, panel.withMultipliedBrightness(0.8f)},
        {"rule between A and B", 163, 300, rule},
        {"rule between B and C ends at 425", 289, 430, panel},
        {"rule between C and saturation", 415, 500, rule},
        {"drive row", 100, 444, rule},
        {"dynamics row", 350, 489, rule},
        {"attack row", 80, 534, rule},
    };
    // Colours are compared as strings, so a failure prints both values in readable form.
    for (const auto& point : points)
        EXPECT_EQ(image.getPixelAt(point.x, point.y).toString(), point.colour.toString()) << point.what;
}

// The editor holds a label for every parameter key (48), but only the nineteen keys listed are
// visible.
TEST_F(CorvaneEditorTest, ShowsExactlyTheNineteenLabelsAndTheOriginalOnlyMutes)
{
    auto& e = open();
    std::set<int> shown;
    for (const auto& [key, label] : e.parameterLabels)
        if (label->isVisible())
            shown.insert(key);
    // Counts every label created, visible or hidden.
    EXPECT_EQ(e.parameterLabels.size(), 48u);
    EXPECT_EQ(shown, (std::set<int>{0, 1, 2, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 26, 27, 28, 29}));

    for (int column = 0; column < 4; ++column)
        EXPECT_TRUE(e.soloButtons[column]->isVisible() && e.linkButtons[column]->isVisible() &&
                    e.muteButtons[column]->isVisible());
    // Column 4 is Original. It shows only its M button; its solo and link buttons exist but stay
    // hidden.
    EXPECT_FALSE(e.soloButtons[4]->isVisible());
    EXPECT_FALSE(e.linkButtons[4]->isVisible());
    EXPECT_TRUE(e.muteButtons[4]->isVisible());

    // Units and decimals as shown.
    EXPECT_TRUE(e.label(0).getText().endsWith(" Hz"));
    EXPECT_TRUE(e.label(29).getText().endsWith(" Hz"));
    // Drive label 6 is shown with no decimals.
    EXPECT_FALSE(e.label(6).getText().containsChar('.'));
    // Label 3 is hidden, yet it still carries its two decimal places.
    EXPECT_EQ(e.label(3).decimalPlaces, 2);
}

// With stereo the MC button is hidden and stays a child of the editor. From 5.1 on, it moves into
// the menu bar, which widens from 420 to 460.
TEST_F(CorvaneEditorTest, MultichannelButtonAndPanelOnlyFromThreeChannels)
{
    {
        auto& e = open(juce::AudioChannelSet::stereo());
        EXPECT_FALSE(e.multichannelButton.isVisible());
        EXPECT_EQ(e.multichannelButton.getParentComponent(), &e);
        EXPECT_EQ(e.menuBarWidth, 420);
        EXPECT_EQ(e.menuBar.getWidth(), 420);
        EXPECT_FALSE(e.lfeMixer.isVisible());
        // The stereo window is closed before the 5.1 one is opened on the same processor.
        shell.reset();
    }
    auto& e = open(juce::AudioChannelSet::create5point1());
    EXPECT_TRUE(e.multichannelButton.isVisible());
    EXPECT_EQ(e.multichannelButton.getParentComponent(), &e.menuBar);
    // MC must be the leftmost visible item in the menu bar: every other visible item starts to the
    // right of its right edge.
    for (auto* item : e.menuBar.getChildren())
        EXPECT_TRUE(item == &e.multichannelButton || !item->isVisible() ||
                    e.multichannelButton.getRight() < item->getX())
            << "the first item";
    EXPECT_EQ(e.menuBarWidth, 460);
    // The menu bar is right-aligned: 765 - 460 = 305.
    EXPECT_EQ(e.menuBar.getBounds(), Rect(765 - 460, 16, 460, 36));
    EXPECT_FALSE(e.lfeMixer.isVisible());

    // "MC" shows the panel; "Hide" closes it and turns "MC" off.
    e.multichannelButton.setToggleState(true, juce::dontSendNotification);
    click(e, e.multichannelButton, none);
    EXPECT_TRUE(e.lfeMixer.isVisible());
    // Both the Hide button's own handler and the editor's listener are invoked, since no real
    // click runs either of them.
    e.lfeMixer.hideButton.onClick();
    click(e, e.lfeMixer.hideButton, none);
    EXPECT_FALSE(e.lfeMixer.isVisible());
    EXPECT_FALSE(e.multichannelButton.getToggleState());
}

// Columns as bits, 0 to 4.
struct MuteSoloCase
{
    // `mutes` and `solos` are the flags, and `effective` is the mute parameters the engine plays,
    // all as column bits. `alpha` is the expected opacity of each column's fader.
    const char* name;
    std::vector<std::tuple<bool, int, juce::ModifierKeys>> clicks; // solo?, column, modifiers
    int mutes, solos, effective;
    std::array<float, 5> alpha;
};

// Dimming follows the cases: a muted column is drawn at 0.5, a column silenced only by someone
// else's solo at 0.7, and a playing column at 1.
TEST_F(CorvaneEditorTest, MuteAndSoloSetFlagsAndTheMuteParametersTellingTheHost)
{
    // Take "solo B" as an example. Only bit 1 is soloed, so every other column is effectively
    // muted (0b11101) and dimmed to 0.7, while B stays at full opacity.
    const MuteSoloCase cases[] = {
        {"no solo: mutes are the flags", {{false, 0, none}, {false, 4, none}}, 0b10001, 0, 0b10001,
         {0.5f, 1, 1, 1, 0.5f}},
        {"solo B", {{true, 1, none}}, 0, 0b00010, 0b11101, {0.7f, 1, 0.7f, 0.7f, 0.7f}},
        {"solo B and muted B", {{true, 1, none}, {false, 1, none}}, 0b00010, 0b00010, 0b11111,
         {0.7f, 0.5f, 0.7f, 0.7f, 0.7f}},
        {"second click turns solo off", {{true, 2, none}, {true, 2, none}}, 0, 0, 0, {1, 1, 1, 1, 1}},
        {"shift makes one exclusive", {{true, 0, none}, {true, 3, none}, {true, 3, shift}}, 0,
         0b01000, 0b10111, {0.7f, 0.7f, 0.7f, 1, 0.7f}},
        {"alt clears every solo", {{true, 0, none}, {true, 2, none}, {true, 1, alt}}, 0, 0, 0,
         {1, 1, 1, 1, 1}},
        {"shift mute", {{false, 0, none}, {false, 2, shift}}, 0b00100, 0, 0b00100, {1, 1, 0.5f, 1, 1}},
        {"alt mute clears", {{false, 0, none}, {false, 1, none}, {false, 3, alt}}, 0, 0, 0,
         {1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh editor for each case. The state is reset at the end of the loop, so flags from
        // one case never leak into the next.
        auto& e = open();
        HostRecorder host;
        // The recorder listens only during the clicks, so only changes caused by the buttons are
        // counted.
        processor.addListener(&host);
        for (const auto& [solo, column, mods] : c.clicks)
            click(e, solo ? *e.soloButtons[column] : *e.muteButtons[column], mods);
        processor.removeListener(&host);

        for (int column = 0; column < 5; ++column)
        {
            SCOPED_TRACE(column);
            // Extracts this column's bit from the case masks. For example, 0b10001 gives mute
            // flags on column 0 and column 4.
            const bool muted = (c.mutes >> column) & 1, soloed = (c.solos >> column) & 1;
            EXPECT_EQ(flag("mute", column), muted);
            EXPECT_EQ(flag("solo", column), soloed);
            EXPECT_EQ(e.muteButtons[column]->getToggleState(), muted);
            EXPECT_EQ(e.soloButtons[column]->getToggleState(), soloed);
            // A mute parameter is 1 exactly when its column is effectively silenced, whether by
            // its own flag or by another column's solo.
            EXPECT_EQ(muteParameter(column), ((c.effective >> column) & 1) ? 1.0f : 0.0f);
            EXPECT_NEAR(e.columnFader(column).getAlpha(), c.alpha[static_cast<std::size_t>(column)], 0.005);
        }
        // Labels follow their column; output and crossovers are never dimmed.
        EXPECT_NEAR(e.label(6).getAlpha(), c.alpha[0], 0.005);
        EXPECT_NEAR(e.label(28).getAlpha(), c.alpha[2], 0.005);
        EXPECT_NEAR(e.label(17).getAlpha(), c.alpha[3], 0.005);
        EXPECT_NEAR(e.outputGainFader.getAlpha(), 1.0f, 0.005);
        EXPECT_NEAR(e.label(0).getAlpha(), 1.0f, 0.005);
        EXPECT_NEAR(e.label(29).getAlpha(), 1.0f, 0.005);
        // The host hears of every mute parameter that moved, each move a gesture of its own.
        for (int column = 0; column < 5; ++column)
        {
            // Only columns that ended muted are checked, because a parameter toggled on and back
            // off, as in the solo-off case, may still have been reported.
            if ((c.effective >> column) & 1)
            {
                EXPECT_EQ(host.changed.count(21 + column), 1u) << column;
            }
        }
        // Gestures must come in pairs. Slicing "begin 22" from index 5 leaves " 22", so "end" + "
        // 22" must be the next entry.
        ASSERT_EQ(host.gestures.size() % 2, 0u);
        for (std::size_t i = 0; i < host.gestures.size(); i += 2)
            EXPECT_EQ("end" + host.gestures[i].substr(5), host.gestures[i + 1]);

        shell.reset();
        // Applying an empty state tree clears flags and mute parameters before the next case.
        processor.applyState(juce::ValueTree(processor.stateType), true, true);
    }
}

TEST_F(CorvaneEditorTest, ButtonsShowTheFlagsWhileTheyAgreeAndOtherwiseWhatPlays)
{
    // An original-column solo can only come from a stored state.
    processor.setPresetStateProperty("mute2", true);
    processor.setPresetStateProperty("solo4", true);
    processor.deriveMuteParameters();
    auto& e = open();
    EXPECT_TRUE(e.muteButtons[2]->getToggleState());
    EXPECT_FALSE(e.soloButtons[4]->isVisible());
    EXPECT_EQ(muteParameter(4), 0.0f);
    EXPECT_EQ(muteParameter(0), 1.0f);
    // Original is silenced by nothing here, yet it is dimmed to the solo shade of 0.7, while its
    // solo button stays hidden.
    EXPECT_NEAR(e.originalGainFader.getAlpha(), 0.7f, 0.005);

    // Host automation of a mute parameter holds, and the buttons then show what plays.
    processor.parameterMap.at(21)->setValueNotifyingHost(0.0f);
    EXPECT_EQ(muteParameter(0), 0.0f);
    for (int column = 0; column < 5; ++column)
    {
        EXPECT_EQ(e.muteButtons[column]->getToggleState(), column >= 1 && column <= 3) << column;
        EXPECT_FALSE(e.soloButtons[column]->getToggleState()) << column;
    }
    EXPECT_NEAR(e.originalGainFader.getAlpha(), 1.0f, 0.005);
    EXPECT_NEAR(e.subGainFaderA.getAlpha(), 1.0f, 0.005);
    EXPECT_NEAR(e.subGainFaderB.getAlpha(), 0.5f, 0.005);

    // A click starts from what the buttons show: the stale solo flag goes with it.
    click(e, *e.muteButtons[1], none);
    EXPECT_FALSE(flag("solo", 4));
    EXPECT_FALSE(flag("mute", 1));
    EXPECT_TRUE(flag("mute", 3));
    EXPECT_EQ(muteParameter(1), 0.0f);
    EXPECT_EQ(muteParameter(3), 1.0f);
    EXPECT_EQ(muteParameter(4), 0.0f);

    // A state installed under the editor brings the buttons along.
    auto state = zv::test::guarded(processor).valueTreeState.copyState();
    auto flags = state.getOrCreateChildWithName(processor.presetStateType, nullptr);
    flags.removeAllProperties(nullptr);
    flags.setProperty("solo1", true, nullptr);
    for (int column = 0; column < 5; ++column)
        state.getChildWithProperty("id", processor.parameterMap.at(21 + column)->paramID)
            .setProperty("value", column == 1 ? 0.0f : 1.0f, nullptr);
    processor.applyState(state, true, true);
    // The editor learns of the new state asynchronously, so the message loop is pumped until the
    // solo button lights.
    pumpUntil([&] { return e.soloButtons[1]->getToggleState(); });
    EXPECT_TRUE(e.soloButtons[1]->getToggleState());
    EXPECT_FALSE(e.muteButtons[2]->getToggleState());
    // Column C is silenced by the solo, not by a mute of its own, so it is drawn at 0.7.
    EXPECT_NEAR(e.subGainFaderC.getAlpha(), 0.7f, 0.005);
}

// States where the mute parameters and the flags disagree, as host automation, an undo or an
// older version leaves them: the parameters are what plays, with the window open or not.
struct DisagreeingState
{
    const char* name;
    // Pairs of parameter key and value written straight into the state tree.
    std::vector<std::pair<int, float>> mutes; // mute parameter keys set, without flags
    std::vector<const char*> flags;           // flags set, the parameters left at 0
    int shownMutes;                           // the "M" buttons lit, columns as bits
};

TEST_F(CorvaneEditorTest, OpeningTheWindowOverAStateChangesNoParameterAndShowsWhatPlays)
{
    // In "both at once", parameters 22 and 25 are on (columns 1 and 4), so those two M buttons
    // light, whatever the mute2 and solo0 flags say.
    const DisagreeingState cases[] = {
        {"a mute parameter without its flag", {{21, 1.0f}}, {}, 0b00001},
        {"a mute flag with its parameter off", {}, {"mute1"}, 0},
        {"a solo flag with the parameters off", {}, {"solo3"}, 0},
        {"both at once", {{22, 1.0f}, {25, 1.0f}}, {"mute2", "solo0"}, 0b10010},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            // A fresh instance supplies a complete default tree to edit. It is serialised and
            // loaded through setStateInformation, the way a host restores a session.
            CorvaneProcessor fresh;
            auto tree = zv::test::guarded(fresh).valueTreeState.copyState();
            for (const auto& [key, value] : c.mutes)
                tree.getChildWithProperty("id", processor.parameterMap.at(key)->paramID)
                    .setProperty("value", value, nullptr);
            auto flags = tree.getOrCreateChildWithName(processor.presetStateType, nullptr);
            flags.removeAllProperties(nullptr);
            for (const auto* name : c.flags)
                flags.setProperty(name, true, nullptr);
            juce::MemoryBlock blob;
            juce::MemoryOutputStream stream(blob, false);
            tree.writeToStream(stream);
            stream.flush();
            processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
        }
        // Snapshot of what plays before the window opens; nothing the editor does may change it.
        std::array<float, 5> before{};
        for (int column = 0; column < 5; ++column)
            before[static_cast<std::size_t>(column)] = muteParameter(column);

        HostRecorder host;
        processor.addListener(&host);
        auto& e = open();
        // Messages posted while the editor opens are run, so any late write to a parameter would
        // be seen.
        EXPECT_TRUE(runPostedMessages());
        for (int column = 0; column < 5; ++column)
        {
            SCOPED_TRACE(column);
            EXPECT_EQ(muteParameter(column), before[static_cast<std::size_t>(column)]);
            EXPECT_EQ(e.muteButtons[column]->getToggleState(), ((c.shownMutes >> column) & 1) != 0);
            EXPECT_FALSE(e.soloButtons[column]->getToggleState());
        }

        // Host automation of a mute parameter holds while the window is open, and shows.
        processor.parameterMap.at(23)->setValueNotifyingHost(1.0f);
        EXPECT_TRUE(runPostedMessages());
        EXPECT_EQ(muteParameter(2), 1.0f);
        EXPECT_TRUE(e.muteButtons[2]->getToggleState());
        processor.parameterMap.at(23)->setValueNotifyingHost(before[2]);
        shell.reset();
        processor.removeListener(&host);
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(muteParameter(column), before[static_cast<std::size_t>(column)]) << column;
        // The parameter index is compared rather than the key. Only key 23 may have been reported;
        // opening and closing the window must send nothing to the host.
        for (int key = 21; key <= 25; ++key)
            EXPECT_EQ(host.changed.count(processor.parameterMap.at(key)->getParameterIndex()),
                      key == 23 ? 1u : 0u)
                << key;
    }
}

TEST_F(CorvaneEditorTest, LinkButtonsAltLinksAllAndColours)
{
    auto& e = open();
    const auto accent = e.findColour(zv::xq::accentColourId);
    // Linking column B colours its drive label (key 7) and its fader thumb in the accent, while
    // column A stays white.
    click(e, *e.linkButtons[1], none);
    EXPECT_TRUE(processor.linkWatcher->isLinked(1));
    EXPECT_FALSE(processor.linkWatcher->isLinked(0));
    EXPECT_EQ(e.label(7).findColour(juce::Label::textColourId), accent);
    EXPECT_EQ(e.subGainFaderB.findColour(juce::Slider::thumbColourId), accent);
    EXPECT_EQ(e.subGainFaderA.findColour(juce::Slider::thumbColourId), juce::Colours::white);

    // Alt gives every link, the hidden fifth too, the clicked button's new state.
    click(e, *e.linkButtons[3], alt);
    for (int column = 0; column < 5; ++column)
    {
        EXPECT_TRUE(processor.linkWatcher->isLinked(column)) << column;
        EXPECT_TRUE(e.linkButtons[column]->getToggleState()) << column;
    }
    EXPECT_EQ(e.satGainFader.findColour(juce::Slider::thumbColourId), accent);
    // Link 0 is on, so Alt-clicking it turns all five off.
    click(e, *e.linkButtons[0], alt);
    for (int column = 0; column < 5; ++column)
        EXPECT_FALSE(processor.linkWatcher->isLinked(column)) << column;
    EXPECT_NE(e.label(6).findColour(juce::Label::textColourId), accent);
}

// Linked columns and meters are in the product's accent from the first paint, and another
// instance's window, whatever colours its look and feel holds, changes nothing in this one.
TEST_F(CorvaneEditorTest, OpensInTheProductColoursAndKeepsThemWhenAnotherWindowOpens)
{
    // The product accent is expected from the first paint, before any look-and-feel change has
    // happened.
    const juce::Colour productAccent(0xffbf0009);
    processor.linkWatcher->setLinked(0, true);
    auto& gainB = *processor.parameterMap.at(4);
    // At 0 dB, fader B's thumb sits away from the pixel sampled at the bottom of the meter bar.
    gainB.setValueNotifyingHost(gainB.convertTo0to1(0.0f)); // its thumb clear of the bar's bottom
    auto& e = open();
    EXPECT_EQ(e.label(6).findColour(juce::Label::textColourId), productAccent);
    EXPECT_EQ(e.subGainFaderA.findColour(juce::Slider::thumbColourId), productAccent);

    // The bottom of a full meter bar is the gradient's start.
    const auto meterBottom = [](zv::xq::VUParamSlider& fader)
    {
        // A 12 dB RMS level fills the bar, and a single channel draws one bar. Pixel (21, 238) is
        // then the gradient's first colour.
        fader.rmsLevel = {12.0f, 12.0f};
        fader.twoChannels = false;
        return paint(fader).getPixelAt(21, 238);
    };
    const auto bottom = meterBottom(e.subGainFaderB);
    // A tolerance of 6 per channel allows for the blending at the gradient's start.
    EXPECT_NEAR(bottom.getRed(), productAccent.getRed(), 6);
    EXPECT_NEAR(bottom.getGreen(), productAccent.getGreen(), 6);
    EXPECT_NEAR(bottom.getBlue(), productAccent.getBlue(), 6);

    // A host shows the other window on the desktop, whose new default look and feel reaches
    // every window already there.
    CorvaneProcessor other;
    const std::unique_ptr<juce::AudioProcessorEditor> otherWindow(other.createEditor());
    auto& otherLookAndFeel = otherWindow->getLookAndFeel();
    ASSERT_NE(&otherLookAndFeel, &shell->getLookAndFeel());
    otherLookAndFeel.setColour(zv::xq::accentColourId, juce::Colours::green);
    otherLookAndFeel.setColour(zv::xq::accentEndColourId, juce::Colours::blue);
    shell->sendLookAndFeelChange();
    EXPECT_EQ(meterBottom(e.subGainFaderB), bottom);
    EXPECT_EQ(e.label(6).findColour(juce::Label::textColourId), productAccent);
}

TEST_F(CorvaneEditorTest, WeightingSwitchShowsItsTextFromTheStart)
{
    // Parameter 31 at 0 must read "PRE" and at 1 "POST" as soon as the editor opens, with no
    // update pending.
    for (const auto& [value, text] : {std::pair{0.0f, "PRE"}, {1.0f, "POST"}})
    {
        processor.parameterMap.at(31)->setValueNotifyingHost(value);
        auto& e = open(juce::AudioChannelSet::create5point1());
        EXPECT_EQ(e.lfeMixer.prePostButton.getButtonText(), text) << value;
        shell.reset();
    }
}

// Ctrl is fine mode and link toggle alike on Linux: only a Ctrl-click that does not move toggles.
TEST_F(CorvaneEditorTest, CtrlClickWithoutMovementTogglesTheLinkCtrlDragStaysFine)
{
    auto& e = open();
    auto& fader = e.satGainFader;
    const juce::Point<float> at{31.0f, 150.0f};
    // During the press the left button is held; the release carries only Ctrl.
    const auto pressed = ctrlKey.withFlags(juce::ModifierKeys::leftButtonModifier);

    // Events go straight to the editor, never to the fader. The mouse-up lies at the drag's end,
    // and only a press with `move` set reports being dragged.
    const auto press = [&](juce::Component& c, juce::Point<float> to, bool move)
    {
        e.mouseDown(zv::test::mouseAt(c, at, at, pressed, false));
        if (move)
            e.mouseDrag(zv::test::mouseAt(c, to, at, pressed, true));
        e.mouseUp(zv::test::mouseAt(c, to, at, ctrlKey, move));
        EXPECT_TRUE(runPostedMessages()) << "the link button's click";
    };

    // A still Ctrl-press on the saturation fader toggles link 3 on. The 40-pixel press that
    // follows is a fine drag and leaves it on.
    press(fader, at, false);
    EXPECT_TRUE(processor.linkWatcher->isLinked(3));
    press(fader, at + juce::Point<float>(0, 40), true);
    EXPECT_TRUE(processor.linkWatcher->isLinked(3)) << "a fine drag must not toggle";
    press(e.subGainFaderA, at, false);
    EXPECT_TRUE(processor.linkWatcher->isLinked(0));
    // Ctrl-press on Original or Output does nothing special.
    press(e.originalGainFader, at, false);
    press(e.outputGainFader, at, false);
    for (const int column : {1, 2, 4})
        EXPECT_FALSE(processor.linkWatcher->isLinked(column)) << column;
    // A second still press toggles link 3 back off.
    press(fader, at, false);
    EXPECT_FALSE(processor.linkWatcher->isLinked(3));
}

// A press that ends as a link toggle changes no value, neither of the fader nor of the columns
// linked to it, even when the hand trembles a few pixels. Events reach the fader and then the
// editor, which listens to its children, as JUCE delivers them.
TEST_F(CorvaneEditorTest, StillCtrlClickChangesNoValue)
{
    using zv::xq::corvane::v1::satGain;
    using zv::xq::corvane::v1::subGainA;
    auto& e = open();
    // Links A and saturation, so a value change on the saturation fader would also move sub gain
    // A.
    click(e, *e.linkButtons[0], none);
    click(e, *e.linkButtons[3], none);
    auto& fader = e.satGainFader;
    auto& gain = *processor.parameterMap.at(satGain);
    auto& linkedGain = *processor.parameterMap.at(subGainA);

    const juce::Point<float> at{31.0f, 150.0f};
    const auto pressed = ctrlKey.withFlags(juce::ModifierKeys::leftButtonModifier);
    // Each event goes to the fader and then to the editor, the order in which JUCE delivers it to
    // a component and then to its listening parent.
    const auto deliver = [&](auto handler, const juce::MouseEvent& event)
    {
        (fader.*handler)(event);
        (e.*handler)(event);
    };
    const auto press = [&](juce::Point<float> to)
    {
        // One press is a down, a single drag to the jittered point, and an up.
        deliver(&juce::Component::mouseDown, zv::test::mouseAt(fader, at, at, pressed, false));
        deliver(&juce::Component::mouseDrag, zv::test::mouseAt(fader, to, at, pressed, true));
        deliver(&juce::Component::mouseUp, zv::test::mouseAt(fader, to, at, ctrlKey, true));
    };

    struct Case
    {
        float from; // dB
        juce::Point<float> jitter;
        bool doubleClick;
    };
    // From silence the first step up is the largest; a double-click with Ctrl is two toggles, not
    // a return to the default.
    for (const auto& c : {Case{-100.0f, {0.0f, -3.0f}, false}, Case{-6.0f, {2.0f, 2.0f}, true}})
    {
        SCOPED_TRACE(c.from);
        gain.setValueNotifyingHost(gain.convertTo0to1(c.from));
        HostRecorder host;
        processor.addListener(&host);
        const bool linked = processor.linkWatcher->isLinked(3);

        press(at + c.jitter);
        if (c.doubleClick)
        {
            press(at + c.jitter);
            // The double-click event is sent only to the fader, after both presses.
            fader.mouseDoubleClick(zv::test::mouseAt(fader, at, at, pressed, false));
        }
        EXPECT_TRUE(runPostedMessages()) << "the link buttons' clicks";
        EXPECT_EQ(processor.linkWatcher->isLinked(3), c.doubleClick ? linked : !linked);
        // Exact equality: a toggle must leave the value untouched, and the linked sub gain A must
        // stay at -100.
        EXPECT_EQ(gain.get(), c.from);
        EXPECT_EQ(linkedGain.get(), -100.0f);
        // No value notification and no gesture may reach the host from a press that ended as a
        // toggle.
        EXPECT_TRUE(host.changed.empty());
        EXPECT_TRUE(host.gestures.empty());
        processor.removeListener(&host);
    }

    // Moved a click's distance, it is a fine drag again.
    gain.setValueNotifyingHost(gain.convertTo0to1(-100.0f));
    deliver(&juce::Component::mouseDown, zv::test::mouseAt(fader, at, at, pressed, false));
    for (float y = 1.0f; y <= 20.0f; y += 1.0f)
        deliver(&juce::Component::mouseDrag,
                zv::test::mouseAt(fader, at - juce::Point<float>(0, y), at, pressed, true));
    deliver(&juce::Component::mouseUp,
            zv::test::mouseAt(fader, at - juce::Point<float>(0, 20), at, ctrlKey, true));
    EXPECT_GT(gain.get(), -100.0f);
    EXPECT_LT(gain.get(), -90.0f) << "fine";
}

// One drag of a linked control is one gesture per moved parameter in the host, closed when the
// mouse leaves; a press on a linked control measures from that moment.
TEST_F(CorvaneEditorTest, LinkedDragIsOneGestureEndedOnExit)
{
    auto& e = open();
    // Links drives A and B, so dragging drive A (key 6) also moves drive B (key 7).
    click(e, *e.linkButtons[0], none);
    click(e, *e.linkButtons[1], none);
    HostRecorder host;
    processor.addListener(&host);

    auto& drive = e.label(6);
    const juce::Point<float> from{40.0f, 10.0f};
    for (int pass = 0; pass < 2; ++pass)
    {
        const auto before = processor.parameterMap.at(7)->get();
        // The editor sees the press first and records column 0 as the active linked column. Only
        // then does the label get its own events.
        e.mouseDown(zv::test::mouseAt(drive, from, from, juce::ModifierKeys::leftButtonModifier, false));
        EXPECT_EQ(processor.linkWatcher->activeColumn, 0);
        drive.mouseDown(zv::test::mouseAt(drive, from, from, juce::ModifierKeys::leftButtonModifier, false));
        drive.mouseDrag(zv::test::mouseAt(drive, from + juce::Point<float>(0, -30), from,
                                          juce::ModifierKeys::leftButtonModifier, true));
        drive.mouseUp(zv::test::mouseAt(drive, from + juce::Point<float>(0, -30), from, none, true));
        EXPECT_GT(processor.parameterMap.at(7)->get(), before) << "the linked drive B follows";
        // After the mouse-up, drive B's gesture is still open. Each pass adds one "end 7" only
        // once the mouse leaves the label.
        EXPECT_EQ(std::count(host.gestures.begin(), host.gestures.end(), "end 7"), pass)
            << "still open until the mouse leaves";
        e.mouseExit(zv::test::mouseAt(drive, from, from, none, false));
        // Every pass opens a new gesture, so the begin and end counts match after each exit.
        EXPECT_EQ(std::count(host.gestures.begin(), host.gestures.end(), "begin 7"), pass + 1);
        EXPECT_EQ(std::count(host.gestures.begin(), host.gestures.end(), "end 7"), pass + 1);
    }
    processor.removeListener(&host);
}

TEST_F(CorvaneEditorTest, ShiftDragOfOriginalOrOutputKeepsTheDecibelSum)
{
    auto& e = open();
    // The start sum is -6 + -2 = -8 dB. Moving Original to -9 must put Output at -8 - (-9) = +1
    // dB.
    e.originalGainFader.setValue(-6.0, juce::sendNotificationSync);
    e.outputGainFader.setValue(-2.0, juce::sendNotificationSync);
    const juce::Point<float> at{69.0f, 100.0f};
    const auto shiftPressed = shift.withFlags(juce::ModifierKeys::leftButtonModifier);

    e.mouseDown(zv::test::mouseAt(e.originalGainFader, at, at, shiftPressed, false));
    EXPECT_FLOAT_EQ(e.pairedDragStartOriginal, -6.0f);
    EXPECT_FLOAT_EQ(e.pairedDragStartOutput, -2.0f);
    e.originalGainFader.setValue(-9.0, juce::sendNotificationSync);
    e.mouseDrag(zv::test::mouseAt(e.originalGainFader, at, at, shiftPressed, true));
    EXPECT_DOUBLE_EQ(e.outputGainFader.getValue(), 1.0);

    // The other way round, from the values of this press.
    e.mouseDown(zv::test::mouseAt(e.outputGainFader, at, at, shiftPressed, false));
    e.outputGainFader.setValue(-3.0, juce::sendNotificationSync);
    e.mouseDrag(zv::test::mouseAt(e.outputGainFader, at, at, shiftPressed, true));
    EXPECT_DOUBLE_EQ(e.originalGainFader.getValue(), -5.0);
    // Parameter 19 reaches -5 asynchronously, so the loop pumps until it follows the Original
    // fader.
    pumpUntil([&] { return std::abs(processor.parameterMap.at(19)->get() + 5.0f) < 0.01f; });
    EXPECT_NEAR(processor.parameterMap.at(19)->get(), -5.0f, 0.01f);

    // Without shift the other fader stays.
    e.originalGainFader.setValue(-12.0, juce::sendNotificationSync);
    // Without Shift, Original moves to -12 and Output stays at -3.
    e.mouseDrag(zv::test::mouseAt(e.originalGainFader, at, at, juce::ModifierKeys::leftButtonModifier, true));
    EXPECT_DOUBLE_EQ(e.outputGainFader.getValue(), -3.0);
}

TEST_F(CorvaneEditorTest, MetersFollowThePublishedSnapshot)
{
    for (const auto& layout : {juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()})
    {
        auto& e = open(layout);
        SCOPED_TRACE(layout.getDescription());
        // Before prepareToPlay no engine exists, so the meter reads minus infinity.
        e.timerCallback();
        EXPECT_TRUE(std::isinf(e.subGainFaderA.rmsLevel[0]) && e.subGainFaderA.rmsLevel[0] < 0)
            << "no engine: minus infinity";

        // Different sub gains, so that a meter showing another sub's level stands out.
        for (const auto& [key, dB] : {std::pair{3, -3.0f}, {4, -9.0f}, {5, -15.0f}})
            processor.parameterMap.at(key)->setValueNotifyingHost(processor.parameterMap.at(key)->convertTo0to1(dB));
        processor.prepareToPlay(48000.0, 480);
        playBass(processor, layout.size(), 0.5);
        const auto levels = processor.getLevelSnapshot();
        ASSERT_GT(levels.original[0].rms, -60.0f);
        e.timerCallback();
        // A mono layout draws one bar and a stereo layout two. The saturation meter draws one bar
        // in both.
        const bool two = layout.size() == 2;
        EXPECT_EQ(e.originalGainFader.twoChannels, two);
        EXPECT_EQ(e.outputGainFader.twoChannels, two);
        EXPECT_EQ(e.originalGainFader.rmsLevel[0], levels.original[0].rms);
        EXPECT_EQ(e.originalGainFader.peakLevel[0], levels.original[0].peak);
        EXPECT_EQ(e.outputGainFader.rmsLevel[0], levels.output[0].rms);
        if (two)
        {
            EXPECT_EQ(e.originalGainFader.rmsLevel[1], levels.original[1].rms);
            EXPECT_EQ(e.outputGainFader.peakLevel[1], levels.output[1].peak);
        }
        EXPECT_EQ(e.satGainFader.rmsLevel[0], levels.saturation[0].rms);
        EXPECT_FALSE(e.satGainFader.twoChannels);
        const std::array<zv::xq::VUParamSlider*, 3> subs{&e.subGainFaderA, &e.subGainFaderB, &e.subGainFaderC};
        for (std::size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(subs[i]->rmsLevel[0], levels.subs[i].rms);
            EXPECT_EQ(subs[i]->peakLevel[0], levels.subs[i].peak);
        }
        // No "Lfe" channel: the panel's meter stays where it started.
        e.lfeMixer.timerCallback();
        EXPECT_EQ(e.lfeMixer.lfeGainFader.rmsLevel[0], -120.0f);
        shell.reset();
        processor.releaseResources();
    }
}

TEST_F(CorvaneEditorTest, WeightingPanelNamesLabelsSwitchAndLfeMeter)
{
    struct LayoutCase
    {
        juce::AudioChannelSet layout;
        int lfeIndex;
    };
    // In both 5.1 and 7.1 the "Lfe" channel is index 3, and its level drives the panel's single
    // meter.
    for (const auto& c : {LayoutCase{juce::AudioChannelSet::create5point1(), 3},
                          LayoutCase{juce::AudioChannelSet::create7point1(), 3}})
    {
        SCOPED_TRACE(c.layout.getDescription());
        auto& e = open(c.layout);
        auto& panel = e.lfeMixer;
        const int channels = c.layout.size();
        ASSERT_EQ(panel.channelNames.size(), channels);
        EXPECT_EQ(panel.channelNames.indexOf("Lfe"), c.lfeIndex);
        EXPECT_EQ(panel.channelNames[0], "L");
        // One weight label per channel, out of 16: six visible for 5.1 and eight for 7.1.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(panel.weightLabels[i]->isVisible(), i < channels) << i;
        EXPECT_TRUE(panel.weightLabels[0]->getText().endsWith("%"));
        EXPECT_FALSE(panel.weightLabels[0]->getText().containsChar('.'));

        // The switch: "POST" at the default, "PRE" once the parameter is 0.
        EXPECT_EQ(panel.prePostButton.getButtonText(), "POST");
        processor.parameterMap.at(31)->setValueNotifyingHost(0.0f);
        // The switch text updates asynchronously after the parameter changes.
        pumpUntil([&] { return panel.prePostButton.getButtonText() == "PRE"; });
        EXPECT_EQ(panel.prePostButton.getButtonText(), "PRE");
        // The parameter is returned to 1 so that the next layout starts from "POST".
        processor.parameterMap.at(31)->setValueNotifyingHost(1.0f);

        processor.prepareToPlay(48000.0, 480);
        playBass(processor, channels, 0.5);
        const auto levels = processor.getLevelSnapshot();
        ASSERT_GT(levels.original[static_cast<std::size_t>(c.lfeIndex)].rms, -60.0f);
        panel.timerCallback();
        EXPECT_EQ(panel.lfeGainFader.rmsLevel[0], levels.original[static_cast<std::size_t>(c.lfeIndex)].rms);
        EXPECT_EQ(panel.lfeGainFader.peakLevel[0], levels.original[static_cast<std::size_t>(c.lfeIndex)].peak);
        EXPECT_FALSE(panel.lfeGainFader.twoChannels);
        shell.reset();
        processor.releaseResources();
    }
}

// Renders a low sine through a fresh processor that only ever saw the saved state, and returns
// the output's RMS after the latency.
float renderedRms(const juce::MemoryBlock& state)
{
    // The instance is built from the saved bytes alone, with no editor and no link to the tested
    // processor.
    CorvaneProcessor fresh;
    fresh.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    fresh.prepareToPlay(rate, block);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    double sum = 0.0;
    long count = 0;
    // 40 blocks of 512 samples. Only blocks from sample 8192 on are summed, which is blocks 16 to
    // 39, giving 24 x 512 x 2 = 24576 samples.
    for (int b = 0; b < 40; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample(c, i, 0.5f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * 80.0 * (b * block + i) / rate)));
        fresh.processBlock(buffer, midi);
        if (b * block >= 8192)
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i, ++count)
                    sum += buffer.getSample(c, i) * buffer.getSample(c, i);
    }
    // The RMS of the summed squares. An unmuted output is expected above 0.05, and a fully muted
    // one below 1e-4.
    return static_cast<float>(std::sqrt(sum / static_cast<double>(count)));
}

// The saved state carries the mutes the engine plays, whether the flags were set by the editor
// or by the state alone, and a fresh instance without an editor plays them.
TEST_F(CorvaneEditorTest, SavedStateAfterMutingPlaysMutedWithoutAnEditor)
{
    juce::MemoryBlock unmuted;
    processor.getStateInformation(unmuted);
    EXPECT_GT(renderedRms(unmuted), 0.05f);

    // Every column muted through the editor's buttons, then closed.
    auto& e = open();
    // Clicking every M button mutes all five columns, so the saved state must render silence.
    for (int column = 0; column < 5; ++column)
        click(e, *e.muteButtons[column], none);
    shell.reset();
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    EXPECT_LT(renderedRms(saved), 1e-4f);

    // Solo of a column is a mute of the others, with no editor ever opened.
    processor.applyState(juce::ValueTree(processor.stateType), true, true);
    // solo0 silences columns 1 to 4, and mute0 then silences column 0 as well. Only the derived
    // parameters are saved.
    processor.setPresetStateProperty("solo0", true);
    processor.deriveMuteParameters();
    EXPECT_EQ(muteParameter(4), 1.0f);
    processor.setPresetStateProperty("mute0", true);
    processor.deriveMuteParameters();
    juce::MemoryBlock soloed;
    processor.getStateInformation(soloed);
    EXPECT_LT(renderedRms(soloed), 1e-4f);

    // A preset file and the A/B slot carry them too.
    const auto preset = home.getFolder().getChildFile("muted.zvp");
    ASSERT_TRUE(processor.savePreset(preset.getFullPathName(), false));
    // The state is also copied to the other A/B slot before the reset. The preset file then brings
    // back Original's mute.
    processor.copyStateToOther();
    processor.applyState(juce::ValueTree(processor.stateType), true, true);
    EXPECT_EQ(muteParameter(4), 0.0f);
    ASSERT_TRUE(processor.loadPreset(preset.getFullPathName()));
    EXPECT_EQ(muteParameter(4), 1.0f);
    // The serialised state is read back directly: its "dry_mute" entry must hold 1.
    const auto tree = juce::ValueTree::readFromData(soloed.getData(), soloed.getSize());
    EXPECT_EQ(static_cast<float>(tree.getChildWithProperty("id", "dry_mute")["value"]), 1.0f);
}

} // namespace


// Pictures for a person to compare with the layout: stereo with moving meters, 5.1 with the
// weighting panel open, soft bypass on, and the window at two thirds and twice the design size.
TEST_F(CorvaneEditorTest, WritesSnapshotsOfTheWindow)
{
    // Each image is written to a file, and its path is printed for a person to open.
    const auto snapshot = [this](const char* name)
    {
        const auto file = writeSnapshot(paint(*shell), name);
        std::cout << "snapshot: " << file.getFullPathName() << "\n";
    };

    auto& stereo = open();
    processor.parameterMap.at(3)->setValueNotifyingHost(processor.parameterMap.at(3)->convertTo0to1(-3.0f));
    processor.parameterMap.at(15)->setValueNotifyingHost(processor.parameterMap.at(15)->convertTo0to1(-6.0f));
    processor.prepareToPlay(48000.0, 480);
    playBass(processor, 2, 1.5);
    click(stereo, *stereo.linkButtons[0], none);
    click(stereo, *stereo.linkButtons[1], none);
    // Two solo clicks on B leave solo off; mute C then remains the only mute in the picture.
    click(stereo, *stereo.soloButtons[1], none);
    click(stereo, *stereo.soloButtons[1], none);
    click(stereo, *stereo.muteButtons[2], none);
    // The editor reads the level snapshot on its timer, so it is called directly to move the
    // meters before the image is taken.
    stereo.timerCallback();
    EXPECT_GT(stereo.originalGainFader.rmsLevel[0], -60.0f) << "meters moving";
    snapshot("corvane-editor-stereo");

    processor.setSoftBypass(true);
    stereo.timerCallback();
    EXPECT_TRUE(stereo.overlay.isVisible());
    snapshot("corvane-editor-soft-bypass");
    processor.setSoftBypass(false);
    stereo.timerCallback();

    // Two thirds of 765 x 597 is 510 x 398, and twice is 1530 x 1194. The design size is restored
    // before the window closes.
    shell->setSize(510, 398);
    snapshot("corvane-editor-two-thirds");
    shell->setSize(1530, 1194);
    snapshot("corvane-editor-double");
    shell->setSize(765, 597);
    shell.reset();
    processor.releaseResources();

    processor.parameterMap.at(31)->setValueNotifyingHost(0.0f); // the LFE gain before Original
    auto& surround = open(juce::AudioChannelSet::create5point1());
    EXPECT_EQ(surround.lfeMixer.prePostButton.getButtonText(), "PRE");
    processor.prepareToPlay(48000.0, 480);
    playBass(processor, 6, 1.5);
    // As with click(), the toggle is set first so that the editor's listener opens the panel.
    surround.multichannelButton.setToggleState(true, juce::dontSendNotification);
    click(surround, surround.multichannelButton, none);
    surround.timerCallback();
    surround.lfeMixer.timerCallback();
    EXPECT_TRUE(surround.lfeMixer.isVisible());
    snapshot("corvane-editor-5.1-weighting");
    shell.reset();
}
