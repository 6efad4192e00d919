// The value label: drags and wheel steps in the linear position of the plain value, typed
// numbers, the popup's placement, and that a label never sets its parameter from text it shows.
#include "tests/editor/ControlTestSupport.h"

#include "core/LinkWatcher.h"
#include "core/ParameterTable.h"
#include "editor/controls/ParameterLabel.h"

#include <memory>
#include <vector>

namespace
{

using zv::xq::ParameterLabel;
using namespace zv::xq::corvane::v1;
using namespace zv::test;

class ParameterLabelTest : public ControlFixture
{
protected:
    ParameterLabelTest() { main.setSize(765, 597); }

    // A label as the product editor makes it, inside the main component.
    ParameterLabel& addLabel(juce::AudioParameterFloat* p, int decimals, const juce::String& suffix,
                             juce::Rectangle<int> bounds = {132, 134, 63, 19})
    {
        labels.push_back(std::make_unique<ParameterLabel>(p));
        ParameterLabel& label = *labels.back();
        label.setDecimalPlaces(decimals);
        label.setSuffix(suffix);
        label.setBounds(bounds);
        main.addAndMakeVisible(label);
        return label;
    }

    static void commit(juce::Label& label, const juce::String& typed)
    {
        label.showEditor();
        juce::TextEditor* editor = label.getCurrentTextEditor();
        ASSERT_NE(editor, nullptr);
        editor->setText(typed, false);
        editor->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        // The editor posts its keys to itself.
        runPendingMessages();
        EXPECT_FALSE(label.isBeingEdited());
    }

    static void escape(juce::Label& label)
    {
        if (juce::TextEditor* editor = label.getCurrentTextEditor())
            editor->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        runPendingMessages();
    }

    TestMainComponent main{processor};
    // A parameter of the test's own; declared before the labels, so it outlives any attached one.
    std::unique_ptr<juce::AudioParameterFloat> ownParameter;
    std::vector<std::unique_ptr<ParameterLabel>> labels;
};

TEST_F(ParameterLabelTest, DragMovesThePlainValueLinearlyAsOneGesture)
{
    struct Case
    {
        int key;
        float start;
        float dy; // down positive
        juce::ModifierKeys mods;
        float expected;
    };
    const Case cases[] = {
        // 32..56 Hz at 36: 4/24 + 0.1 is 38.4, snapped to 38.
        {subXoverA, 36.0f, -25.0f, plain, 38.0f},
        // Ten times finer: 36.24, snapped back to 36.
        {subXoverA, 36.0f, -25.0f, ctrl, 36.0f},
        // The level range moves from the linear place of 0 dB (100/112), not from its
        // normalised 0.75.
        {subGainA, 0.0f, -25.0f, plain, 11.2f},
        {subGainA, 0.0f, -27.0f, plain, 12.0f},
        {subGainA, 0.0f, 25.0f, plain, -11.2f},
        {subGainA, 0.0f, -25.0f, ctrl, 1.1f},
    };
    for (const Case& c : cases)
    {
        setPlain(c.key, c.start);
        ParameterLabel& label = addLabel(&parameter(c.key), 2, "");
        HostRecorder host(processor);

        drag(label, {30.0f, 10.0f}, {30.0f, 10.0f + c.dy}, c.mods);

        SCOPED_TRACE(testing::Message() << "key " << c.key << ", dy " << c.dy);
        EXPECT_NEAR(parameter(c.key).get(), c.expected, 1.0e-4f);
        EXPECT_EQ(host.begins[c.key], 1);
        EXPECT_EQ(host.ends[c.key], 1);
        EXPECT_EQ(host.changes[c.key] > 0, c.expected != c.start);
        EXPECT_TRUE(label.getMouseCursor() == (c.mods.isCommandDown()
                                                   ? juce::MouseCursor::NoCursor
                                                   : juce::MouseCursor::ParentCursor));
    }
}

TEST_F(ParameterLabelTest, WheelStepsFromTheSameLinearPlaceAndStaysOneGestureUntilTheMouseLeaves)
{
    struct Case
    {
        int key;
        float start;
        float notches;
        juce::ModifierKeys mods;
        bool reversed;
        float expected;
    };
    // One notch of a classic wheel moves a label by 7.8 % of its range (what a notch of 10/256
    // moves where the wheel reports that), a tenth of it with Ctrl; up raises the value, also
    // from a wheel that reports itself reversed.
    const Case cases[] = {
        {subDriveA, 50.0f, 1.0f, plain, false, 58.0f},
        {subDriveA, 50.0f, -1.0f, plain, false, 42.0f},
        {subDriveA, 50.0f, 1.0f, ctrl, false, 51.0f},
        {subDriveA, 50.0f, -1.0f, plain, true, 58.0f},
        {subXoverA, 40.0f, 1.0f, plain, false, 42.0f},
        {satLowpass, 300.0f, 1.0f, plain, false, 370.3125f},
        {satLowpass, 300.0f, 1.0f, ctrl, false, 307.03125f},
        // From the linear place of 0 dB (100/112), not from its normalised 0.75.
        {subGainA, 0.0f, -2.0f, plain, false, -17.5f},
    };
    for (const Case& c : cases)
    {
        setPlain(c.key, c.start);
        ParameterLabel& label = addLabel(&parameter(c.key), 2, "");
        wheel(label, c.notches * x11Notch, c.mods, c.reversed);
        EXPECT_NEAR(parameter(c.key).get(), c.expected, 1.0e-3f)
            << "key " << c.key << ", " << c.notches << " notches";
    }

    setPlain(subGainA, 0.0f);
    ParameterLabel& label = addLabel(&parameter(subGainA), 2, " dB");
    HostRecorder host(processor);
    wheel(label, x11Notch, plain);
    wheel(label, -x11Notch, plain);
    EXPECT_EQ(host.begins[subGainA], 1);
    EXPECT_EQ(host.ends[subGainA], 0);
    label.mouseExit(mouseAt(label, {-5.0f, 5.0f}, {-5.0f, 5.0f}, plain, false));
    EXPECT_EQ(host.ends[subGainA], 1);
    EXPECT_EQ(host.changes[subGainA], 2);
}

// Wheel steps finer than a label's interval add up while the label holds the value it set: a Ctrl
// notch, or a smooth wheel that reports a notch in many small deltas, still moves a stepped label.
TEST_F(ParameterLabelTest, WheelStepsFinerThanTheIntervalAddUp)
{
    struct Case
    {
        int count;
        float delta; // per event, in notches
        juce::ModifierKeys mods;
        bool smooth;
        float expected;
    };
    // 32..56 Hz in steps of 1 Hz from 40 Hz: a notch is 1.875 Hz, with Ctrl 0.1875 Hz.
    const Case cases[] = {
        {20, 0.05f, plain, true, 42.0f},
        {6, 1.0f, ctrl, false, 41.0f},
        {2, 1.0f, ctrl, false, 40.0f},
        {60, -0.05f, ctrl, true, 39.0f},
    };
    for (const Case& c : cases)
    {
        setPlain(subXoverA, 40.0f);
        ParameterLabel& label = addLabel(&parameter(subXoverA), 0, " Hz");
        for (int i = 0; i < c.count; ++i)
            wheel(label, c.delta * x11Notch, c.mods, false, c.smooth);
        EXPECT_FLOAT_EQ(parameter(subXoverA).get(), c.expected)
            << c.count << " x " << c.delta << (c.smooth ? " smooth" : "");
    }

    // What is left over does not outlive a value set by someone else, nor the mouse leaving.
    setPlain(subXoverA, 40.0f);
    ParameterLabel& label = addLabel(&parameter(subXoverA), 0, " Hz");
    for (int i = 0; i < 2; ++i)
        wheel(label, x11Notch, ctrl);
    setPlain(subXoverA, 45.0f);
    for (int i = 0; i < 2; ++i)
        wheel(label, x11Notch, ctrl);
    EXPECT_FLOAT_EQ(parameter(subXoverA).get(), 45.0f);
    label.mouseExit(mouseAt(label, {-5.0f, 5.0f}, {-5.0f, 5.0f}, plain, false));
    for (int i = 0; i < 2; ++i)
        wheel(label, x11Notch, ctrl);
    EXPECT_FLOAT_EQ(parameter(subXoverA).get(), 45.0f);
}

TEST_F(ParameterLabelTest, ShowsTheValueWithItsDecimalsAndSuffixRefreshedAtOnce)
{
    setPlain(subGainA, -6.5f);
    ParameterLabel& label = addLabel(&parameter(subGainA), 2, " dB");
    EXPECT_EQ(label.getText(), "-6.50 dB");
    label.setDecimalPlaces(0);
    EXPECT_EQ(label.getText(), "-6 dB");
    label.setSuffix("");
    EXPECT_EQ(label.getText(), "-6");

    // Whole numbers are truncated toward zero.
    setPlain(subGainA, -0.7f);
    EXPECT_EQ(label.getText(), "0");

    // Automation shows at once.
    setPlain(subGainA, 3.0f);
    EXPECT_EQ(label.getText(), "3");
}

TEST_F(ParameterLabelTest, TypedNumbersSetTheParameterInOneGesture)
{
    struct Case
    {
        int key;
        const char* typed;
        float expected;
    };
    const Case cases[] = {
        {subGainA, "-6,5", -6.5f},      {subGainA, "-6.5", -6.5f},
        {subGainA, " -6.5 dB ", -6.5f}, {subGainA, "-6,5DB", -6.5f},
        {subGainA, "-inf", -100.0f},    {subGainA, "-Inf dB", -100.0f},
        {subGainA, "6", 6.0f}, // the level range reaches above 0: no sign is added
        {subGainA, "+3", 3.0f},         {subGainA, "1e1", 10.0f},
        {subGainA, "99", 12.0f},    // limited to the range
        {subGainA, "-6.54", -6.5f}, // snapped to the step
        {subXoverA, "40 Hz", 40.0f},    {subXoverA, "40,4", 40.0f},
        {subXoverA, ".5e2", 50.0f},
    };
    for (const Case& c : cases)
    {
        setPlain(c.key, c.key == subXoverA ? 36.0f : 0.0f);
        ParameterLabel& label = addLabel(&parameter(c.key), 2, c.key == subXoverA ? " Hz" : " dB");
        HostRecorder host(processor);

        commit(label, c.typed);

        SCOPED_TRACE(c.typed);
        EXPECT_NEAR(parameter(c.key).get(), c.expected, 1.0e-4f);
        // Opening the editor begins the gesture that closing it ends; the typed value is set in
        // a gesture of its own.
        EXPECT_EQ(host.begins[c.key], host.ends[c.key]);
        EXPECT_EQ(host.changes[c.key], 1);
        EXPECT_EQ(host.totalChanges(), 1);
    }
}

TEST_F(ParameterLabelTest, RangeBelowZeroReadsAnUnsignedEntryAsNegative)
{
    ownParameter = std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{"threshold", 1}, "Threshold",
        juce::NormalisableRange<float>(-60.0f, 0.0f, 0.1f), -20.0f);
    ParameterLabel& label = addLabel(ownParameter.get(), 1, " dB");
    commit(label, "6");
    EXPECT_FLOAT_EQ(ownParameter->get(), -6.0f);
    commit(label, "-12,5");
    EXPECT_FLOAT_EQ(ownParameter->get(), -12.5f);
}

TEST_F(ParameterLabelTest, TextThatIsNoNumberLeavesTheParameterAlone)
{
    struct Case
    {
        int key;
        const char* typed;
    };
    const Case cases[] = {
        {subGainA, ""},
        {subGainA, "abc"},
        {subGainA, "nan"},
        {subGainA, "NaN dB"},
        {subGainA, "inf"},
        {subGainA, "+inf"},
        {subGainA, "1e999"},
        {subGainA, "1e40"},
        {subGainA, "--5"},
        {subGainA, "5..2"},
        {subGainA, "6 Hz"},
        {subGainA, "dB"},
        {subGainA, "0x10"},
        {subGainA, "1e"},
        {subGainA, "-6 dB dB"},
        {subGainA, "12abc"},
        // No minus infinity in a frequency range.
        {subXoverA, "-inf"},
        {subXoverA, "-inf Hz"},
    };
    for (const Case& c : cases)
    {
        setPlain(c.key, c.key == subXoverA ? 38.0f : -6.9f);
        ParameterLabel& label = addLabel(&parameter(c.key), 2, c.key == subXoverA ? " Hz" : " dB");
        const float before = normalised(parameter(c.key));
        const juce::String shown = label.getText();
        HostRecorder host(processor);

        commit(label, c.typed);
        runPendingMessages();

        SCOPED_TRACE(testing::Message() << "'" << c.typed << "'");
        EXPECT_EQ(normalised(parameter(c.key)), before);
        EXPECT_EQ(host.totalChanges(), 0);
        EXPECT_EQ(label.getText(), shown);
    }
}

// With no decimals a label shows -6 for -6.9 dB: opening, refreshing and closing it (Escape, or
// Return on the shown text), and hiding it, must move nothing and tell the host nothing.
TEST_F(ParameterLabelTest, ShownValuesNeverChangeAParameter)
{
    std::vector<float> before;
    for (const ParameterDefinition& d : parameterDefinitions())
    {
        // Values whose whole-number text differs from them wherever the step allows it.
        float plain = d.start + 0.37f * (d.end - d.start);
        if (d.decibelRange)
            plain = -6.9f;
        else if (d.key == subLowestFreq)
            plain = 10.7f;
        else if (d.key == satLowpass)
            plain = 300.7f;
        setPlain(d.key, plain);
        before.push_back(normalised(parameter(d.key)));
    }
    ASSERT_NEAR(parameter(lfeGain).get(), -6.9f, 1.0e-4f);
    ASSERT_NEAR(parameter(satLowpass).get(), 300.7f, 1.0e-3f);
    ASSERT_NEAR(parameter(subMuteA).get(), 0.37f, 1.0e-6f);

    for (int key = 0; key < numParameters; ++key)
        addLabel(&parameter(key), 0, key == subLowestFreq ? " Hz" : "",
                 {10 + (key % 8) * 90, 100 + (key / 8) * 60, 63, 19});
    HostRecorder host(processor);

    for (auto& label : labels)
    {
        label->showEditor();
        runPendingMessages();
        label->setDecimalPlaces(0);
        label->setSuffix(label->suffix);
        escape(*label);
        label->showEditor();
        label->getCurrentTextEditor()->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        runPendingMessages();
        label->setDecimalPlaces(1);
        label->setDecimalPlaces(0);
        label->setVisible(false);
        runPendingMessages();
        // The gestures that the link watcher opened on the row's other members are the product
        // editor's to end, when the mouse leaves a control.
        processor.linkWatcher->endAllGestures();
    }
    EXPECT_EQ(labels[lfeGain]->getText(), "-6");
    runPendingMessages();

    EXPECT_EQ(host.totalChanges(), 0);
    for (int key = 0; key < numParameters; ++key)
    {
        EXPECT_EQ(normalised(parameter(key)), before[static_cast<size_t>(key)]) << "key " << key;
        EXPECT_EQ(host.begins[key], host.ends[key]) << "key " << key;
    }
}

TEST_F(ParameterLabelTest, PopupSitsByTheLabelInsideTheMainComponent)
{
    struct Case
    {
        juce::Rectangle<int> label;
        juce::Rectangle<int> popup;
    };
    const Case cases[] = {
        // Centred below the label.
        {{300, 100, 63, 19}, {181, 119, 300, 25}},
        // Held 2 pixels inside the left and right edges.
        {{10, 100, 63, 19}, {2, 119, 300, 25}},
        {{700, 100, 63, 19}, {463, 119, 300, 25}},
        // No room below: wholly above the label.
        {{300, 560, 63, 19}, {181, 535, 300, 25}},
        {{300, 551, 63, 19}, {181, 570, 300, 25}},
    };
    for (const Case& c : cases)
    {
        ParameterLabel& label = addLabel(&parameter(subXoverA), 0, " Hz", c.label);
        label.showEditor();
        EXPECT_EQ(label.popup.getParentComponent(), &main);
        EXPECT_TRUE(label.popup.isVisible());
        EXPECT_EQ(label.popup.getBounds(), c.popup) << c.label.toString();
        escape(label);
        // Closed away from the popup: the popup goes.
        EXPECT_EQ(label.popup.getParentComponent(), nullptr);
    }

    // A label deeper inside counts the positions of its parents.
    juce::Component column;
    column.setBounds(100, 200, 200, 200);
    main.addAndMakeVisible(column);
    ParameterLabel label(&parameter(subXoverA));
    label.setBounds(10, 20, 63, 19);
    column.addAndMakeVisible(label);
    label.showEditor();
    EXPECT_EQ(label.popup.getBounds(), juce::Rectangle<int>(2, 239, 300, 25));
    escape(label);
}

TEST_F(ParameterLabelTest, PopupSliderSpansTheRangeOfTheSameParameter)
{
    setPlain(subXoverA, 36.0f);
    ParameterLabel& label = addLabel(&parameter(subXoverA), 0, " Hz");
    label.showEditor();
    zv::xq::ParameterSlider& slider = label.popup.slider;
    EXPECT_EQ(slider.getBounds(), juce::Rectangle<int>(50, 0, 200, 25));
    EXPECT_EQ(slider.getMinimum(), 32.0);
    EXPECT_EQ(slider.getMaximum(), 56.0);

    // Moving the popup's slider moves the parameter, and the label shows it.
    HostRecorder host(processor);
    label.getCurrentTextEditor()->setText("junk", false);
    drag(slider, {10.0f, 12.0f}, {190.0f, 12.0f}, plain);
    EXPECT_GT(parameter(subXoverA).get(), 50.0f);
    EXPECT_EQ(label.getText(), juce::String(static_cast<int>(parameter(subXoverA).get())) + " Hz");
    // The slider's drag is one gesture; the label's own, begun when its editor opened, stays
    // open across the new values and ends when the editor closes.
    EXPECT_EQ(host.begins[subXoverA], 1);
    EXPECT_EQ(host.ends[subXoverA], 1);
    EXPECT_TRUE(label.isBeingEdited());
    escape(label);
    EXPECT_EQ(host.ends[subXoverA], 2);
}

TEST_F(ParameterLabelTest, WithoutAParameterItShowsAndMovesItsPopupSlider)
{
    ParameterLabel& label = addLabel(nullptr, 1, "");
    EXPECT_EQ(label.getName(), "none");
    label.popup.slider.setValue(4.0);
    paint(label);
    EXPECT_EQ(label.getText(), "4.0");

    drag(label, {30.0f, 10.0f}, {30.0f, -15.0f}, plain);
    runPendingMessages();
    EXPECT_NEAR(label.popup.slider.getValue(), 5.0, 1.0e-6); // a tenth of 0..10

    HostRecorder host(processor);
    wheel(label, 0.05f, plain);
    commit(label, "7");
    EXPECT_EQ(host.totalChanges(), 0);
}

} // namespace
