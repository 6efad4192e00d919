// The parameter slider and the level fader as sliders: orientation, drag sensitivity, wheel
// steps and the change gestures a host sees.
#include "tests/editor/ControlTestSupport.h"

#include "core/ParameterTable.h"
#include "editor/controls/ParameterSlider.h"
#include "editor/controls/VUParamSlider.h"

#include <vector>

namespace
{

using zv::xq::ParameterSlider;
using zv::xq::VUParamSlider;
using namespace zv::xq::corvane::v1;
using namespace zv::test;

class ParameterSliderTest : public ControlFixture
{
};

TEST_F(ParameterSliderTest, TurnsByItsShapeButLeavesOtherStylesAlone)
{
    struct Case
    {
        juce::Slider::SliderStyle style;
        int width, height;
        juce::Slider::SliderStyle expected;
    };
    const Case cases[] = {
        {juce::Slider::LinearHorizontal, 63, 278, juce::Slider::LinearVertical},
        {juce::Slider::LinearHorizontal, 100, 20, juce::Slider::LinearHorizontal},
        {juce::Slider::LinearVertical, 200, 30, juce::Slider::LinearHorizontal},
        {juce::Slider::LinearVertical, 40, 40, juce::Slider::LinearHorizontal},
        {juce::Slider::Rotary, 30, 100, juce::Slider::Rotary},
        {juce::Slider::TwoValueHorizontal, 30, 100, juce::Slider::TwoValueHorizontal},
    };
    for (const Case& c : cases)
    {
        ParameterSlider slider(nullptr);
        slider.setSliderStyle(c.style);
        slider.setSize(c.width, c.height);
        EXPECT_EQ(slider.getSliderStyle(), c.expected) << c.width << " x " << c.height;
    }
}

TEST_F(ParameterSliderTest, DragSensitivityComesFromTheSizeAndIsTenTimesFinerWithCtrl)
{
    struct Case
    {
        int width, height;
        juce::ModifierKeys mods;
        int pixels;
        juce::MouseCursor::StandardCursorType cursor;
    };
    // The thumb radius is 8 for a 278-pixel fader and 6 for a 20-pixel slider.
    const Case cases[] = {
        {63, 278, plain, 270, juce::MouseCursor::ParentCursor},
        {63, 278, ctrl, 2700, juce::MouseCursor::NoCursor},
        {100, 20, plain, 100, juce::MouseCursor::ParentCursor},
        {100, 20, ctrl, 1000, juce::MouseCursor::NoCursor},
    };
    for (const Case& c : cases)
    {
        ParameterSlider slider(nullptr);
        slider.setSize(c.width, c.height);
        const juce::Point<float> centre = slider.getLocalBounds().getCentre().toFloat();
        slider.mouseDown(mouseAt(slider, centre, centre, c.mods, false));
        EXPECT_EQ(slider.getMouseDragSensitivity(), c.pixels) << c.width << " x " << c.height;
        EXPECT_TRUE(slider.getMouseCursor() == c.cursor);
        slider.mouseUp(mouseAt(slider, centre, centre, c.mods, false));

        slider.mouseEnter(mouseAt(slider, centre, centre, plain, false));
        EXPECT_TRUE(slider.getMouseCursor() == juce::MouseCursor::ParentCursor);
    }
}

TEST_F(ParameterSliderTest, FaderDragCrossesTheRangeInItsTrackLengthAsOneGesture)
{
    struct Case
    {
        float startDecibels;
        float dy; // down positive
        float expected;
    };
    // 270 pixels for the whole range, in the parameter's own (piecewise) normalised position.
    const Case cases[] = {
        {0.0f, -27.0f, 4.8f}, // 0.75 + 0.1 of the range
        {0.0f, 27.0f, -2.4f}, // 0.75 - 0.1
        {-100.0f, -270.0f, 12.0f},
        {0.0f, -400.0f, 12.0f}, // held at the top
    };
    for (const Case& c : cases)
    {
        setPlain(outputGain, c.startDecibels);
        VUParamSlider fader(&parameter(outputGain));
        fader.setSize(63, 278);
        HostRecorder host(processor);

        drag(fader, {31.0f, 120.0f}, {31.0f, 120.0f + c.dy}, plain);

        EXPECT_NEAR(parameter(outputGain).get(), c.expected, 1.0e-4f)
            << c.startDecibels << " " << c.dy;
        EXPECT_EQ(host.begins[outputGain], 1);
        EXPECT_EQ(host.ends[outputGain], 1);
        EXPECT_GT(host.changes[outputGain], 0);
        EXPECT_EQ(host.totalChanges(), host.changes[outputGain]);
    }
}

// Ctrl makes a fader's drag ten times finer whatever the speed of the hand, also when it is pressed
// or let go in mid-drag: each stretch of the way counts at the fineness it was made with.
TEST_F(ParameterSliderTest, CtrlDragIsTenTimesFinerAtAnySpeed)
{
    struct Stretch
    {
        float up; // pixels
        juce::ModifierKeys mods;
    };
    struct Case
    {
        float step; // pixels per mouse event
        std::vector<Stretch> stretches;
    };
    const Case cases[] = {
        {5.0f, {{200.0f, plain}}},
        {5.0f, {{200.0f, ctrl}}},
        {20.0f, {{200.0f, ctrl}}},
        {1.0f, {{50.0f, ctrl}}},
        {5.0f, {{100.0f, plain}, {50.0f, ctrl}, {10.0f, plain}}},
    };
    for (const Case& c : cases)
    {
        setPlain(outputGain, -48.0f);
        VUParamSlider fader(&parameter(outputGain));
        fader.setSize(63, 278);
        HostRecorder host(processor);

        const juce::Point<float> from{31.0f, 250.0f};
        juce::Point<float> at = from;
        float expected = normalised(parameter(outputGain));
        const auto pressed = [](juce::ModifierKeys m)
        { return m.withFlags(juce::ModifierKeys::leftButtonModifier); };
        fader.mouseDown(mouseAt(fader, from, from, pressed(c.stretches.front().mods), false));
        for (const Stretch& s : c.stretches)
        {
            for (float moved = 0.0f; moved < s.up; moved += c.step)
            {
                at.y -= c.step;
                fader.mouseDrag(mouseAt(fader, at, from, pressed(s.mods), true));
            }
            // 270 pixels for the range, 2700 with Ctrl.
            expected += s.up / (s.mods.isCommandDown() ? 2700.0f : 270.0f);
        }
        fader.mouseUp(mouseAt(fader, at, from, plain, true));

        SCOPED_TRACE(testing::Message() << "steps of " << c.step << " px");
        EXPECT_NEAR(parameter(outputGain).get(), parameter(outputGain).convertFrom0to1(expected),
                    0.06f);
        EXPECT_EQ(host.begins[outputGain], 1);
        EXPECT_EQ(host.ends[outputGain], 1);
    }
}

TEST_F(ParameterSliderTest, WheelStepIsFiveTimesFinerWithCtrlAndHidesTheCursor)
{
    setPlain(outputGain, 0.0f);
    VUParamSlider fader(&parameter(outputGain));
    fader.setSize(63, 278);
    HostRecorder host(processor);

    // 0.15 of the position per wheel unit: 0.75 -> 0.765 is +0.72 dB, snapped to 0.7.
    wheel(fader, 0.1f, plain);
    EXPECT_NEAR(parameter(outputGain).get(), 0.7f, 1.0e-4f);
    EXPECT_TRUE(fader.getMouseCursor() == juce::MouseCursor::ParentCursor);

    // A fifth of it is +0.144 dB, snapped to one step.
    wheel(fader, 0.1f, ctrl);
    EXPECT_NEAR(parameter(outputGain).get(), 0.8f, 1.0e-4f);
    EXPECT_TRUE(fader.getMouseCursor() == juce::MouseCursor::NoCursor);

    // Down from +0.8 dB: the position falls to that of +0.08 dB, snapped to +0.1.
    wheel(fader, -0.1f, plain);
    EXPECT_NEAR(parameter(outputGain).get(), 0.1f, 1.0e-4f);
    EXPECT_TRUE(fader.getMouseCursor() == juce::MouseCursor::ParentCursor);

    // Every wheel step is a gesture of its own.
    EXPECT_EQ(host.begins[outputGain], 3);
    EXPECT_EQ(host.ends[outputGain], 3);
}

TEST_F(ParameterSliderTest, BoundSliderTakesTheParametersNameRangeAndValue)
{
    setPlain(subXoverA, 40.0f);
    ParameterSlider slider(&parameter(subXoverA));
    EXPECT_EQ(slider.getName(), "SubA Xover");
    EXPECT_EQ(slider.getMinimum(), 32.0);
    EXPECT_EQ(slider.getMaximum(), 56.0);
    EXPECT_EQ(slider.getValue(), 40.0);

    // Automation moves the slider.
    setPlain(subXoverA, 50.0f);
    EXPECT_EQ(slider.getValue(), 50.0);

    ParameterSlider unbound(nullptr);
    EXPECT_EQ(unbound.getName(), "none");
}

TEST_F(ParameterSliderTest, VerticalValueBoxFollowsANewValueAtOnce)
{
    // A text box of 0 x 0 rides the thumb in the look and feel's layout; only a vertical slider
    // lays itself out again on every new value.
    struct Case
    {
        int width, height;
        bool follows;
    };
    for (const Case c : {Case{63, 278, true}, Case{200, 30, false}})
    {
        setPlain(subDriveA, 10.0f);
        ParameterSlider slider(&parameter(subDriveA));
        slider.setTextBoxStyle(juce::Slider::TextBoxAbove, false, 0, 0);
        slider.setSize(c.width, c.height);
        const juce::Rectangle<int> before = boxOf(slider).getBounds();

        setPlain(subDriveA, 90.0f);
        EXPECT_EQ(boxOf(slider).getBounds() != before, c.follows) << c.width << " x " << c.height;
    }
}

TEST_F(ParameterSliderTest, TwoValueRangeDragMovesBothThumbsAndTheirParameters)
{
    // 256 pixels wide: the 7-pixel margin and the thumb positions are exact binary fractions.
    ParameterSlider slider(nullptr);
    slider.setSliderStyle(juce::Slider::TwoValueHorizontal);
    slider.setRange(0.0, 100.0, 0.0);
    slider.setSize(256, 30);
    slider.minParameter = &parameter(subXoverA);
    slider.maxParameter = &parameter(subXoverB);
    slider.setMinAndMaxValues(25.0, 75.0, juce::dontSendNotification);
    HostRecorder host(processor);

    // Between the thumbs: a quarter of the width moves both by a quarter of the range.
    drag(slider, {128.0f, 15.0f}, {192.0f, 15.0f}, plain);
    runPendingMessages();
    EXPECT_DOUBLE_EQ(slider.getMinValue(), 50.0);
    EXPECT_DOUBLE_EQ(slider.getMaxValue(), 100.0);
    // The thumbs' positions are the parameters' normalised values.
    EXPECT_FLOAT_EQ(normalised(parameter(subXoverA)), 0.5f);
    EXPECT_FLOAT_EQ(normalised(parameter(subXoverB)), 1.0f);
    EXPECT_EQ(host.begins[subXoverA], 1);
    EXPECT_EQ(host.ends[subXoverA], 1);
    EXPECT_EQ(host.begins[subXoverB], 1);
    EXPECT_EQ(host.ends[subXoverB], 1);

    // Exactly 7 pixels inside the minimum thumb is the framework's press, not a range drag: the
    // maximum stays. The gestures opened by the press still close.
    host.clear();
    drag(slider, {135.0f, 15.0f}, {145.0f, 15.0f}, plain);
    runPendingMessages();
    EXPECT_DOUBLE_EQ(slider.getMaxValue(), 100.0);
    EXPECT_NE(slider.getMinValue(), 60.0);
    EXPECT_EQ(host.begins[subXoverA], 1);
    EXPECT_EQ(host.ends[subXoverA], 1);
    EXPECT_EQ(host.begins[subXoverB], 1);
    EXPECT_EQ(host.ends[subXoverB], 1);
}

} // namespace
