// The value box and the text editor that value boxes and labels open: "-Inf dB", typed commas,
// text that is no number, the arrow keys inside one gesture, and the wheel.
#include "tests/editor/ControlTestSupport.h"

#include "core/ParameterTable.h"
#include "editor/controls/ParameterLabel.h"
#include "editor/controls/VUParamSlider.h"
#include "editor/controls/ValueBoxLabel.h"
#include "editor/controls/ValueTextEditor.h"

namespace
{

using zv::xq::ParameterLabel;
using zv::xq::ParameterSlider;
using zv::xq::ValueBoxLabel;
using zv::xq::VUParamSlider;
using namespace zv::xq::corvane::v1;
using namespace zv::test;

// A fader on subGainA, sized as in the meter tests, whose value box (reached through boxOf) the
// tests type into.
class ValueBoxTest : public ControlFixture
{
protected:
    ValueBoxTest() { fader.setSize(63, 278); }

    // The text the box shows once painted.
    static juce::String shown(ValueBoxLabel& box)
    {
        // Paints before reading, so the text compared is the one after a paint pass.
        paint(box);
        return box.getText();
    }

    static void type(juce::Label& label, const juce::String& text, int key)
    {
        // Opens the label's editor, sets the text without a change notification, presses the key
        // and then runs pending messages, so a commit posted to the loop has landed before the
        // test reads the value.
        label.showEditor();
        juce::TextEditor* editor = label.getCurrentTextEditor();
        // An ASSERT in this void helper only returns from the helper; the calling test goes on.
        ASSERT_NE(editor, nullptr);
        editor->setText(text, false);
        editor->keyPressed(juce::KeyPress(key));
        runPendingMessages();
    }

    VUParamSlider fader{processor.parameterMap.at(subGainA)};
};

TEST_F(ValueBoxTest, SilenceShowsAsMinusInfinityForEveryCaseOfDb)
{
    struct Case
    {
        const char* suffix;
        float value;
        const char* expected;
    };
    // The suffix matches "dB" in any letter case and with or without a leading space; a " Hz"
    // suffix keeps -100 as a number, and -99.9 also keeps its number.
    const Case cases[] = {
        {" dB", -100.0f, "-Inf dB"}, {" dB", -99.9f, "-99.9 dB"}, {" DB", -100.0f, "-Inf dB"},
        {"db", -100.0f, "-Inf dB"},  {" dB", 0.0f, "0.0 dB"},     {" Hz", -100.0f, "-100.0 Hz"},
    };
    for (const Case& c : cases)
    {
        fader.setTextValueSuffix(c.suffix);
        setPlain(subGainA, c.value);
        EXPECT_EQ(shown(boxOf(fader)), c.expected) << c.suffix << " " << c.value;
    }
    // A new value writes its number again.
    fader.setTextValueSuffix(" dB");
    // Going from "-Inf dB" to -12 shows that the replacement text does not stick once the value
    // changes.
    setPlain(subGainA, -100.0f);
    EXPECT_EQ(shown(boxOf(fader)), "-Inf dB");
    setPlain(subGainA, -12.0f);
    EXPECT_EQ(shown(boxOf(fader)), "-12.0 dB");
}

TEST_F(ValueBoxTest, TypedNumbersTakeACommaAndJunkChangesNothing)
{
    struct Case
    {
        const char* typed;
        float expected;
    };
    // Commas read as decimal points, "-inf" gives -100 and "20" is clamped to 12; junk, "inf",
    // overflow and a wrong suffix all leave the value at -6.
    const Case cases[] = {
        {"-12,5", -12.5f},
        {"-12.5", -12.5f},
        {"-12,5 dB", -12.5f},
        {"-inf", -100.0f},
        {"3", 3.0f},
        {"20", 12.0f},
        // No number: the value stays at -6 dB.
        {"", -6.0f},
        {"abc", -6.0f},
        {"nan", -6.0f},
        {"inf", -6.0f},
        {"1e999", -6.0f},
        {"-12,5 Hz", -6.0f},
        // The shown text, committed unchanged.
        {"-6.0 dB", -6.0f},
    };
    for (const Case& c : cases)
    {
        // Value and host recorder start fresh in every case, so the counts belong to that case
        // alone.
        setPlain(subGainA, -6.0f);
        HostRecorder host(processor);
        ValueBoxLabel& box = boxOf(fader);
        type(box, c.typed, juce::KeyPress::returnKey);
        SCOPED_TRACE(c.typed);
        EXPECT_NEAR(parameter(subGainA).get(), c.expected, 1.0e-4f);
        // The host hears a change only when the value moves; retyping the shown "-6.0 dB" sends
        // none.
        EXPECT_EQ(host.changes[subGainA] > 0, c.expected != -6.0f);
        // Gesture begins and ends stay paired even when the typed text changes nothing.
        EXPECT_EQ(host.begins[subGainA], host.ends[subGainA]);
        // The box then shows "-Inf dB" for -100 and otherwise one decimal, e.g. -12.5 gives "-12.5
        // dB".
        EXPECT_EQ(shown(box), c.expected == -100.0f ? juce::String("-Inf dB")
                                                    : juce::String(c.expected, 1) + " dB");
    }
}

// However an editor closes, its text is read strictly; JUCE's slider, for one, closes its value
// box with hideEditor(false) before it takes a wheel step.
TEST_F(ValueBoxTest, EveryWayOfClosingAnEditorReadsTheTextStrictly)
{
    // The fader and a label on subGainB both sit in a main component, so focus loss and closing
    // act as they do inside the editor.
    TestMainComponent main{processor};
    main.addAndMakeVisible(fader);
    ParameterLabel label(&parameter(subGainB));
    label.setDecimalPlaces(1);
    label.setSuffix(" dB");
    label.setBounds(300, 200, 70, 19);
    main.addAndMakeVisible(label);

    enum class Closing
    {
        returnKey,
        lossOfFocus,
        keepingTheText,
        wheelOverTheFader
    };
    struct Typed
    {
        const char* text;
        float expected; // from -40 dB
    };
    // Expected values start from -40: text with no number leaves -40, "-inf" gives -100.
    const Typed typed[] = {{"abc", -40.0f},   {"inf", -40.0f},     {"nan", -40.0f},
                           {"1e999", -40.0f}, {"-12,5", -12.5f},   {"-12,5 dB", -12.5f},
                           {"-inf", -100.0f}, {"-40.0 dB", -40.0f}};
    for (const Closing closing : {Closing::returnKey, Closing::lossOfFocus, Closing::keepingTheText,
                                  Closing::wheelOverTheFader})
        for (const bool isBox : {true, false})
            for (const Typed& t : typed)
            {
                // The wheel case needs the fader's own value box, so labels skip it.
                if (closing == Closing::wheelOverTheFader && !isBox)
                    continue;
                const int key = isBox ? subGainA : subGainB;
                // The cast gives both branches of the conditional the same type.
                juce::Label& target = isBox ? static_cast<juce::Label&>(boxOf(fader)) : label;
                setPlain(key, -40.0f);
                target.showEditor();
                ASSERT_NE(target.getCurrentTextEditor(), nullptr);
                target.getCurrentTextEditor()->setText(t.text, false);

                switch (closing)
                {
                case Closing::returnKey:
                    target.getCurrentTextEditor()->keyPressed(
                        juce::KeyPress(juce::KeyPress::returnKey));
                    break;
                case Closing::lossOfFocus:
                    target.getCurrentTextEditor()->focusLost(
                        juce::Component::focusChangedByMouseClick);
                    break;
                case Closing::keepingTheText:
                    // Passing false keeps the typed text, so it is committed rather than thrown
                    // away.
                    target.hideEditor(false);
                    break;
                case Closing::wheelOverTheFader:
                    // A tiny downward step over the fader: the slider closes its value box first,
                    // then moves.
                    wheel(fader, -0.01f, plain);
                    break;
                }
                // A commit may be posted to the message loop, so it is run before the value is
                // read.
                runPendingMessages();

                SCOPED_TRACE(testing::Message()
                             << "closing " << static_cast<int>(closing)
                             << (isBox ? ", value box, '" : ", label, '") << t.text << "'");
                EXPECT_FALSE(target.isBeingEdited());
                const float value = parameter(key).get();
                if (closing == Closing::wheelOverTheFader)
                {
                    // Then one small step down.
                    EXPECT_LE(value, t.expected + 1.0e-4f);
                    // The lower bound allows any one small step down from the committed value.
                    EXPECT_GE(value, t.expected - 0.5f);
                }
                else
                {
                    EXPECT_NEAR(value, t.expected, 1.0e-4f);
                }
            }
}

TEST_F(ValueBoxTest, ArrowKeysStepOneIntervalInOneGestureWithTheEditorStillOpen)
{
    setPlain(subGainA, -6.0f);
    ValueBoxLabel& box = boxOf(fader);
    box.showEditor();
    HostRecorder host(processor);

    // One up key moves one 0.1 interval, -6 to -5.9, inside one begin and end pair, and the editor
    // stays open showing the new text.
    box.getCurrentTextEditor()->keyPressed(juce::KeyPress(juce::KeyPress::upKey));
    EXPECT_NEAR(parameter(subGainA).get(), -5.9f, 1.0e-4f);
    EXPECT_EQ(host.begins[subGainA], 1);
    EXPECT_EQ(host.ends[subGainA], 1);
    ASSERT_TRUE(box.isBeingEdited());
    EXPECT_EQ(box.getCurrentTextEditor()->getText(), "-5.9 dB");

    // Two down keys give -5.9, -6.0, -6.1, each a gesture of its own, so begins and ends both
    // reach 3.
    box.getCurrentTextEditor()->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    box.getCurrentTextEditor()->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_NEAR(parameter(subGainA).get(), -6.1f, 1.0e-4f);
    EXPECT_EQ(host.begins[subGainA], 3);
    EXPECT_EQ(host.ends[subGainA], 3);
    EXPECT_EQ(box.getCurrentTextEditor()->getText(), "-6.1 dB");
}

TEST_F(ValueBoxTest, ArrowKeysInALabelsEditorStopAtTheRangeEndsAndOnAContinuousRange)
{
    TestMainComponent main{processor};
    struct Case
    {
        int key;
        float start;
        int arrow;
        float expected;
        const char* text;
    };
    // subDriveA steps by 1 and stops at 0 and 100; satLowpass has no interval, so an arrow leaves
    // 300 unchanged.
    const Case cases[] = {
        {subDriveA, 100.0f, juce::KeyPress::upKey, 100.0f, "100 %"},
        {subDriveA, 0.0f, juce::KeyPress::downKey, 0.0f, "0 %"},
        {subDriveA, 50.0f, juce::KeyPress::upKey, 51.0f, "51 %"},
        {satLowpass, 300.0f, juce::KeyPress::upKey, 300.0f, "300 %"}, // no interval
    };
    for (const Case& c : cases)
    {
        setPlain(c.key, c.start);
        // A new label each case; hideEditor(true) at the end discards its editor before the label
        // is destroyed.
        ParameterLabel label(&parameter(c.key));
        label.setDecimalPlaces(0);
        label.setSuffix(" %");
        label.setBounds(100, 100, 80, 19);
        main.addAndMakeVisible(label);
        label.showEditor();
        label.getCurrentTextEditor()->keyPressed(juce::KeyPress(c.arrow));
        EXPECT_FLOAT_EQ(parameter(c.key).get(), c.expected);
        ASSERT_TRUE(label.isBeingEdited());
        EXPECT_EQ(label.getCurrentTextEditor()->getText(), c.text);
        label.hideEditor(true);
    }
}

TEST_F(ValueBoxTest, WheelOverTheValueBoxMovesNothing)
{
    setPlain(subGainA, -6.0f);
    HostRecorder host(processor);
    // Neither a plain nor a ctrl wheel step over the box changes the parameter or tells the host.
    wheel(boxOf(fader), 0.5f, plain);
    wheel(boxOf(fader), -0.5f, ctrl);
    EXPECT_EQ(host.totalChanges(), 0);
    EXPECT_NEAR(parameter(subGainA).get(), -6.0f, 1.0e-4f);
}

TEST_F(ValueBoxTest, ReadsTypedNumbersStrictly)
{
    using zv::xq::ValueTextEditor;
    struct Case
    {
        const char* text;
        const char* suffix;
        std::optional<float> minusInfinity;
        std::optional<float> expected;
    };
    // Whitespace, a plus sign, exponents and a trailing point are read; "38hz" matches " Hz" in
    // any case; "-inf" needs a minus-infinity value, "inf" never reads; 3e38 fits a float and 4e38
    // does not; a different suffix is rejected.
    const Case cases[] = {
        {"-6,5", " dB", {}, -6.5f}, {"  +2.5e1 ", "", {}, 25.0f}, {"5.", "", {}, 5.0f},
        {".5", "", {}, 0.5f},       {"38hz", " Hz", {}, 38.0f},   {"-INF", " dB", -100.0f, -100.0f},
        {"-inf", " dB", {}, {}},    {"inf", " dB", -100.0f, {}},  {"", "", {}, {}},
        {"-", "", {}, {}},          {"1,2,3", "", {}, {}},        {"1e", "", {}, {}},
        {"3e38", "", {}, 3.0e38f},  {"4e38", "", {}, {}},         {"nan", "", {}, {}},
        {"12 dB", " Hz", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueTextEditor::readTypedNumber(c.text, c.suffix, c.minusInfinity), c.expected)
            << "'" << c.text << "'";
}

} // namespace
