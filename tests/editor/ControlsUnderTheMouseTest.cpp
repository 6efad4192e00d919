// The controls under a mouse that JUCE itself interprets (MouseInputSource: clicks and
// double-clicks, long presses, modal blocking), in real time: what hand-made events cannot show.
// They move the display's pointer: ctest runs them under xvfb-run, on a display of their own.
#include "tests/editor/ControlTestSupport.h"
#include "tests/editor/ShellFixture.h"
#include "tests/editor/VirtualMouse.h"

#include "core/LinkWatcher.h"
#include "core/ParameterTable.h"
#include "editor/controls/ParameterLabel.h"
#include "editor/controls/VUParamSlider.h"
#include "editor/corvane/CorvaneEditor.h"

#include <algorithm>

namespace
{

using zv::xq::ParameterLabel;
using zv::xq::VUParamSlider;
using namespace zv::xq::corvane::v1;
using namespace zv::test;

class ControlsUnderTheMouse : public ShellFixture
{
protected:
    void SetUp() override
    {
        if (!VirtualWindow::privateDisplayAvailable())
            GTEST_SKIP() << "no private display";
    }

    juce::AudioParameterFloat& parameter(int key) { return *processor.parameterMap.at(key); }

    void setPlain(int key, float plain)
    {
        auto& p = parameter(key);
        p.setValueNotifyingHost(p.convertTo0to1(plain));
    }

    // Where a point of a component is in the window.
    static juce::Point<float> at(juce::Component& c, juce::Point<float> local)
    {
        return c.localPointToGlobal(local);
    }

    static juce::Point<float> centreOf(juce::Component& c)
    {
        return at(c, c.getLocalBounds().getCentre().toFloat());
    }

    static zv::xq::ValueBoxLabel& boxOf(juce::Slider& slider)
    {
        for (auto* child : slider.getChildren())
            if (auto* box = dynamic_cast<zv::xq::ValueBoxLabel*>(child))
                return *box;
        throw std::runtime_error("the slider has no value box");
    }
};

// The controls as the product editor holds them: a level fader with its value box and a value
// label, inside a main component.
class ControlsUnderTheMouseInAPanel : public ControlsUnderTheMouse
{
protected:
    void SetUp() override
    {
        ControlsUnderTheMouse::SetUp();
        if (IsSkipped())
            return;
        fader = std::make_unique<VUParamSlider>(&parameter(subGainA));
        fader->setBounds(100, 100, 63, 278);
        main.addAndMakeVisible(*fader);
        label = std::make_unique<ParameterLabel>(&parameter(subGainB));
        label->setDecimalPlaces(1);
        label->setSuffix(" dB");
        label->setBounds(300, 200, 70, 19);
        main.addAndMakeVisible(*label);
        window.show(main);
    }

    void TearDown() override
    {
        label.reset();
        fader.reset();
    }

    VirtualWindow window{765, 597};
    TestMainComponent main{processor};
    std::unique_ptr<VUParamSlider> fader;
    std::unique_ptr<ParameterLabel> label;
};

TEST_F(ControlsUnderTheMouseInAPanel, DoubleClickThatOpensAnEditorSelectsTheWholeValue)
{
    struct Case
    {
        const char* control;
        int clicks;
    };
    const Case cases[] = {{"value box", 1}, {"value box", 2}, {"label", 1}, {"label", 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.control << ", " << c.clicks << " clicks");
        const bool box = juce::String(c.control) == "value box";
        const int key = box ? subGainA : subGainB;
        setPlain(key, -16.8f);
        juce::Label& target = box ? static_cast<juce::Label&>(boxOf(*fader)) : *label;
        ASSERT_EQ(target.getText(), "-16.8 dB");

        VirtualMouse mouse(window);
        // A click elsewhere first: the clicks below are counted from it.
        mouse.click(at(main, {5.0f, 5.0f}));
        for (int i = 0; i < c.clicks; ++i)
            mouse.click(centreOf(target));
        juce::TextEditor* editor = target.getCurrentTextEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->getHighlightedRegion(), juce::Range<int>(0, 8));

        // Typing replaces the whole value.
        editor->insertTextAtCaret("-6");
        editor->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        ASSERT_TRUE(runPostedMessages());
        EXPECT_FALSE(target.isBeingEdited());
        EXPECT_NEAR(parameter(key).get(), -6.0f, 1.0e-4f);
    }
}

// JUCE keeps an open value box's label modal: the wheel over its fader reaches nothing, and a
// click on the fader closes the box as Return does.
TEST_F(ControlsUnderTheMouseInAPanel, TextTypedInAValueBoxNeverReachesTheFaderUnchecked)
{
    struct Case
    {
        const char* typed;
        float expected;
    };
    const Case cases[] = {{"inf", -40.0f}, {"nan", -40.0f}, {"abc", -40.0f}, {"-12,5", -12.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        setPlain(subGainA, -40.0f);
        zv::xq::ValueBoxLabel& box = boxOf(*fader);
        VirtualMouse mouse(window);
        mouse.click(centreOf(box));
        ASSERT_TRUE(box.isBeingEdited());
        box.getCurrentTextEditor()->insertTextAtCaret(c.typed);

        mouse.wheel(at(*fader, {31.0f, 120.0f}), -x11Notch);
        ASSERT_TRUE(runPostedMessages());
        mouse.click(at(*fader, {31.0f, 120.0f}));
        ASSERT_TRUE(runPostedMessages());

        EXPECT_FALSE(box.isBeingEdited());
        EXPECT_NEAR(parameter(subGainA).get(), c.expected, 1.0e-4f);
        // Not a double-click with the next case's click.
        mouse.click(at(main, {5.0f, 5.0f}));
    }
}

// On Linux Ctrl is both the link toggle and fine mode: a Ctrl-press on a column fader that does not
// move toggles the link however long it is held and changes no value; one that moves is a fine
// drag.
TEST_F(ControlsUnderTheMouse, StillCtrlClickTogglesTheLinkWhateverItsHoldAndACtrlDragIsFine)
{
    auto shell = openEditor();
    auto* editor = dynamic_cast<CorvaneEditor*>(shell->mainComponent.get());
    ASSERT_NE(editor, nullptr);
    VirtualWindow window(shell->getWidth(), shell->getHeight());
    window.show(*shell);
    VUParamSlider& fader = editor->satGainFader;
    const juce::ModifierKeys ctrl{juce::ModifierKeys::ctrlModifier};

    struct Case
    {
        const char* what;
        int holdMs;
        float up; // pixels
        bool toggles;
        float from = -6.0f; // dB
    };
    const Case cases[] = {
        {"quick click", 50, 0.0f, true},
        {"held past JUCE's long press", 400, 0.0f, true},
        {"held long, trembling a pixel", 600, 1.0f, true},
        {"from silence, trembling three pixels", 50, 3.0f, true, -100.0f},
        {"fine drag", 50, 40.0f, false},
    };
    // Each press 20 pixels below the last: never a double-click, which would reset the fader.
    juce::Point<float> from = at(fader, {31.0f, 80.0f});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        setPlain(satGain, c.from);
        const bool linkedBefore = processor.linkWatcher->isLinked(3);
        from.y += 20.0f;

        VirtualMouse mouse(window);
        mouse.press(from, ctrl);
        // A slow hand: a pixel at a time.
        for (float moved = 0.0f; moved < c.up;)
        {
            moved = std::min(c.up, moved + 1.0f);
            mouse.moveTo(from - juce::Point<float>(0.0f, moved));
            VirtualMouse::wait(10);
        }
        VirtualMouse::wait(c.holdMs);
        mouse.release();
        ASSERT_TRUE(runPostedMessages()) << "the link button's click";

        EXPECT_EQ(processor.linkWatcher->isLinked(3), c.toggles ? !linkedBefore : linkedBefore);
        auto& gain = parameter(satGain);
        if (c.toggles)
        {
            EXPECT_EQ(gain.get(), c.from);
            continue;
        }
        // Ten times finer than a plain drag, which crosses the range in the fader's height less
        // the thumb radius; snapped to 0.1 dB.
        const float travel = c.up / (10.0f * static_cast<float>(fader.getHeight() - 8));
        EXPECT_NEAR(gain.get(), gain.convertFrom0to1(gain.convertTo0to1(c.from) + travel), 0.06f);
    }
}

} // namespace
