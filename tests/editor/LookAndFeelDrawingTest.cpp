// The look and feel's drawing, checked in pixels where a fault would show.
#include "tests/editor/EditorFixture.h"

#include "editor/controls/ValueBoxLabel.h"
#include "editor/look/Palette.h"
#include "editor/shell/MainMenuBar.h"

#include <memory>

namespace
{

using zv::xq::LookAndFeel_Global;

// Adds two pixel helpers to EditorFixture, which supplies the lookAndFeel, processor and paint
// used below.
class LookAndFeelDrawing : public zv::test::EditorFixture
{
protected:
    // The highest alpha in the columns [x0, x1) of an image.
    static int maxAlpha(const juce::Image& image, int x0, int x1)
    {
        // Scans whole columns, so it finds a glyph at any height. 0 means nothing at all was drawn
        // in those columns.
        int best = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                best = juce::jmax(best, static_cast<int>(image.getPixelAt(x, y).getAlpha()));
        return best;
    }

    static bool near(juce::Colour a, juce::Colour b, int tolerance = 2)
    {
        // The comparison includes alpha. A tolerance of 40, as used for the outline edge below,
        // lets an antialiased pixel still match.
        return std::abs(a.getRed() - b.getRed()) <= tolerance &&
               std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
               std::abs(a.getBlue() - b.getBlue()) <= tolerance &&
               std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
    }
};

TEST_F(LookAndFeelDrawing, ABSwitchShowsTheEditedStateAtFullStrength)
{
    // alphaA and alphaB are the strongest alpha expected over the "A" and over the "B". The switch
    // is chosen by the button's name, and the part after ";" picks which letter is drawn at full
    // strength.
    struct Case
    {
        const char* name;
        bool enabled;
        int alphaA, alphaB;
    };
    // Opaque white text: full strength is 255, half strength 128.
    const Case cases[]{
        {"button a b;A", true, 255, 128}, {"button a b;B", true, 128, 255},
        {"Button A B", true, 255, 255}, // case ignored for the prefix, kept for the letters
        {"button a b", true, 128, 128},   {"button a b;A", false, 128, 128},
    };
    // Each case paints a 120 x 16 button whose only visible content is white text, so the alpha
    // alone measures strength.
    for (const auto& c : cases)
    {
        juce::TextButton button(c.name);
        button.setButtonText("A | B");
        button.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        button.setEnabled(c.enabled);
        button.setBounds(0, 0, 120, 16);
        const auto image = paint(button);
        // The letters sit in the first and last third of the room right of the indent.
        EXPECT_NEAR(maxAlpha(image, 20, 45), c.alphaA, 2) << c.name;
        EXPECT_NEAR(maxAlpha(image, 90, 118), c.alphaB, 2) << c.name;
        // The bar between them is always at half strength.
        EXPECT_NEAR(maxAlpha(image, 55, 80), 128, 2) << c.name;
    }
}

TEST_F(LookAndFeelDrawing, ABCopyAndNarrowABButtonsDrawNoSwitch)
{
    const auto drawn = [&](const char* name, int width)
    {
        juce::TextButton button(name);
        button.setButtonText("Copy");
        button.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        button.setBounds(0, 0, width, 16);
        return paint(button);
    };
    // 60 x 16 buttons give 960 pixels. Using ASSERT stops at the first difference instead of
    // reporting every one.
    const auto copy = drawn("button a b copy", 60);
    const auto ordinary = drawn("some button", 60);
    // A pixel-for-pixel match with a button whose name has no special prefix shows that the "copy"
    // name falls back to ordinary drawing.
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 16; ++y)
            ASSERT_EQ(copy.getPixelAt(x, y), ordinary.getPixelAt(x, y)) << x << "," << y;

    // No room for three letters right of the indent: nothing at all.
    EXPECT_EQ(maxAlpha(drawn("button a b;A", 16), 0, 16), 0);
}

TEST_F(LookAndFeelDrawing, ButtonsInTheHeaderBarHaveNoBackgroundOrOutline)
{
    // The bar gets an update check that returns an empty Answer at once, so building it needs no
    // network.
    zv::xq::MainMenuBar bar(processor, nullptr,
                            [](const std::atomic<bool>&) { return zv::xq::UpdateCheck::Answer{}; });
    juce::TextButton inBar, outside;
    for (auto* b : {&inBar, &outside})
    {
        b->setColour(juce::TextButton::buttonColourId, juce::Colours::red);
        b->setColour(LookAndFeel_Global::outlineColourId, juce::Colours::green);
        b->setBounds(0, 0, 40, 16);
    }
    // Only inBar is put in the bar, and both buttons carry the same colours. Any difference in
    // drawing therefore comes from the parent alone.
    bar.addAndMakeVisible(inBar);

    // A red fill and a green outline are set, yet no column has any alpha.
    EXPECT_EQ(maxAlpha(paint(inBar), 0, 40), 0);
    const auto image = paint(outside);
    // The button outside the bar draws its fill at the centre and the outline colour along its top
    // edge.
    EXPECT_EQ(image.getPixelAt(20, 8), juce::Colours::red);
    EXPECT_TRUE(near(image.getPixelAt(20, 0), juce::Colours::green, 40))
        << image.getPixelAt(20, 0).toString();

    // Text in the header is one point smaller than elsewhere. Outside the header the font is also
    // bold.
    EXPECT_FLOAT_EQ(lookAndFeel->getTextButtonFont(inBar, 16).getHeight(), 13.0f);
    EXPECT_FLOAT_EQ(lookAndFeel->getTextButtonFont(outside, 16).getHeight(), 14.0f);
    EXPECT_TRUE(lookAndFeel->getTextButtonFont(outside, 16).isBold());
}

TEST_F(LookAndFeelDrawing, SlidingSwitchKnobFollowsTheState)
{
    const juce::Colour track{0xff2d4757};
    for (const bool on : {false, true})
    {
        juce::ToggleButton toggle("switch");
        toggle.setToggleState(on, juce::dontSendNotification);
        toggle.setBounds(0, 0, 40, 20);
        const auto image = paint(toggle);
        // On a 40 x 20 switch the knob sits in the right half (x 30) when on and in the left half
        // (x 10) when off. The other half shows the bare track.
        const auto knobSide = image.getPixelAt(on ? 30 : 10, 10);
        const auto trackSide = image.getPixelAt(on ? 10 : 30, 10);
        EXPECT_EQ(trackSide, track) << "on " << on;
        // White thumb colour blended towards yellow: bright, never the track's blue.
        EXPECT_GT(knobSide.getRed(), 0xf0) << "on " << on;
        EXPECT_GT(knobSide.getGreen(), 0xf0) << "on " << on;
    }

    // The prefix is case-sensitive: "Switch" is an ordinary toggle with a tick box.
    juce::ToggleButton ordinary("Switch");
    ordinary.setBounds(0, 0, 40, 20);
    const auto image = paint(ordinary);
    EXPECT_NE(image.getPixelAt(30, 10), track);
    // The tick box is drawn at the left: x 11 lies in its empty inside and x 4 on its outline.
    EXPECT_EQ(image.getPixelAt(11, 10).getAlpha(), 0); // inside the empty tick box
    EXPECT_GT(image.getPixelAt(4, 10).getAlpha(), 0);  // its white outline
}

TEST_F(LookAndFeelDrawing, ThumbRadiusFollowsTheSliderHeight)
{
    // Heights of 48 and above give 8, and heights of 30 and below give 6. The step lies somewhere
    // between 30 and 48.
    const std::pair<int, int> cases[]{{278, 8}, {48, 8}, {30, 6}, {12, 6}};
    for (const auto& [height, radius] : cases)
    {
        juce::Slider slider;
        slider.setBounds(0, 0, 60, height);
        EXPECT_EQ(lookAndFeel->getSliderThumbRadius(slider), radius) << height;
    }
}

// A slider whose 0 x 0 text box rides along with the thumb, its value set where the thumb
// position lies on pixel `at` (found by bisection over the slider's own mapping).
std::unique_ptr<juce::Slider> sliderWithThumbAt(juce::Slider::SliderStyle style, int w, int h,
                                                float at)
{
    auto slider = std::make_unique<juce::Slider>(style, juce::Slider::TextBoxAbove);
    slider->setRange(0.0, 1.0);
    // A text box of 0 x 0 is the case the look places itself, riding along with the thumb.
    slider->setTextBoxStyle(juce::Slider::TextBoxAbove, false, 0, 0);
    slider->setBounds(0, 0, w, h);
    double lo = 0.0, hi = 1.0;
    // Vertical sliders usually put higher values at smaller y, so `rising` flips the comparison to
    // keep the bisection valid in both directions.
    const bool rising = slider->getPositionOfValue(1.0) > slider->getPositionOfValue(0.0);
    for (int i = 0; i < 60; ++i)
    {
        const double mid = (lo + hi) / 2;
        if ((slider->getPositionOfValue(mid) < at) == rising)
            lo = mid;
        else
            hi = mid;
    }
    // 60 halvings leave an interval far narrower than a pixel. The end chosen is the one whose
    // position is at or just past `at`: hi when positions rise, lo when they fall.
    slider->setValue(rising ? hi : lo, juce::dontSendNotification);
    return slider;
}

TEST_F(LookAndFeelDrawing, ZeroSizedTextBoxRidesAlongWithTheThumb)
{
    struct Case
    {
        const char* what;
        juce::Slider::SliderStyle style;
        int w, h;
        float thumbAt;
        juce::Rectangle<int> textBox;
    };
    // On the 63-wide fader the box spans x 10 to 53, leaving 10 px on either side. On the 200-wide
    // horizontal slider the box is 72 x 18 and sits above it (y -9). Near the right end (190.2) it
    // would run past 200, so it moves to 112 to 184, left of the thumb.
    const Case cases[]{
        {"fader, value mid-way", juce::Slider::LinearVertical, 63, 278, 150.0f, {10, 114, 43, 20}},
        // The track starts low enough for the bubble to stay inside the fader.
        {"fader, value at the top", juce::Slider::LinearVertical, 63, 278, 0.0f, {10, 6, 43, 20}},
        {"horizontal, room on the right",
         juce::Slider::LinearHorizontal,
         200,
         30,
         50.2f,
         {56, -9, 72, 18}},
        {"horizontal, flipped to the left",
         juce::Slider::LinearHorizontal,
         200,
         30,
         190.2f,
         {112, -9, 72, 18}},
    };
    for (const auto& c : cases)
    {
        auto slider = sliderWithThumbAt(c.style, c.w, c.h, c.thumbAt);
        const auto layout = lookAndFeel->getSliderLayout(*slider);
        EXPECT_EQ(layout.textBoxBounds, c.textBox) << c.what;
    }

    // The fader's track starts below the bubble's highest place: text box height + radius + 6.
    auto fader = sliderWithThumbAt(juce::Slider::LinearVertical, 63, 278, 150.0f);
    // Calling LookAndFeel_V2 directly gives JUCE's own layout for comparison. The next two checks
    // show only the top of the track moves.
    const auto juceLayout = lookAndFeel->juce::LookAndFeel_V2::getSliderLayout(*fader);
    const auto ours = lookAndFeel->getSliderLayout(*fader).sliderBounds;
    EXPECT_EQ(ours.getY(), juceLayout.sliderBounds.getY() + 34);
    EXPECT_EQ(ours.getBottom(), juceLayout.sliderBounds.getBottom());

    // A text box of any real size keeps JUCE's layout.
    juce::Slider sized(juce::Slider::LinearVertical, juce::Slider::TextBoxBelow);
    // A 50 x 20 box has a real size, so the layout must not differ from the base class.
    sized.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 50, 20);
    sized.setBounds(0, 0, 63, 278);
    EXPECT_EQ(lookAndFeel->getSliderLayout(sized).textBoxBounds,
              lookAndFeel->juce::LookAndFeel_V2::getSliderLayout(sized).textBoxBounds);
}

TEST_F(LookAndFeelDrawing, EverySliderGetsABoldValueBoxInItsTextColours)
{
    juce::Slider slider(juce::Slider::LinearVertical, juce::Slider::TextBoxBelow);
    slider.setColour(juce::Slider::textBoxTextColourId, juce::Colours::orange);
    slider.setColour(juce::Slider::textBoxHighlightColourId, juce::Colours::olive);
    slider.sendLookAndFeelChange(); // the slider makes its value box anew
    // All children are searched and the last ValueBoxLabel found is kept.
    zv::xq::ValueBoxLabel* box = nullptr;
    for (auto* child : slider.getChildren())
        if (auto* found = dynamic_cast<zv::xq::ValueBoxLabel*>(child))
            box = found;
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->getFont().isBold());
    EXPECT_EQ(box->findColour(juce::Label::textColourId), juce::Colours::orange);
    EXPECT_EQ(box->findColour(juce::TextEditor::textColourId), juce::Colours::orange);
    EXPECT_EQ(box->findColour(juce::TextEditor::highlightColourId), juce::Colours::olive);
    // The value box shows no outline; only its text and highlight colours come from the slider.
    EXPECT_EQ(box->findColour(juce::TextEditor::outlineColourId), juce::Colours::transparentBlack);
}

TEST_F(LookAndFeelDrawing, DisabledThumbLetsTheWhiteDiscShowThrough)
{
    // Set on the look and feel rather than on the slider, so the slider finds this colour through
    // its look and feel.
    lookAndFeel->setColour(juce::Slider::thumbColourId, juce::Colour(0xffbf0009));
    juce::Component parent;
    juce::Slider slider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    parent.setBounds(0, 0, 100, 30);
    slider.setBounds(0, 0, 100, 30);
    parent.addAndMakeVisible(slider);
    slider.setRange(0.0, 1.0);
    slider.setValue(0.5);

    const auto centre = [&]
    {
        const auto image = paint(parent);
        // Sampling is on the middle row (y 15) of the 30-high slider, 2 px left of the thumb's
        // centre.
        const auto pos = juce::roundToInt(slider.getPositionOfValue(0.5));
        // Just left of the thumb's middle, on the dark part of the gradient.
        return image.getPixelAt(pos - 2, 15);
    };
    const auto enabled = centre();
    parent.setEnabled(false); // a disabled parent disables the slider
    const auto disabled = centre();

    EXPECT_EQ(enabled.getAlpha(), 255);
    EXPECT_EQ(disabled.getAlpha(), 255);
    // Worked example: if the enabled green is 0x20 (32), the disabled green should be about 0.3 ×
    // 255 + 0.7 × 32 ≈ 99, within 12.
    EXPECT_LT(enabled.getGreen(), 0x40);
    // 70 % of the red over white: the green channel rises to about 0.3 of full.
    EXPECT_NEAR(disabled.getGreen(), 0.3 * 255 + 0.7 * enabled.getGreen(), 12);
}

TEST_F(LookAndFeelDrawing, TwoValueBarSpansBetweenTheThumbs)
{
    juce::Slider slider(juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    slider.setColour(LookAndFeel_Global::accentColourId, juce::Colours::lime);
    slider.setRange(0.0, 1.0);
    slider.setMinAndMaxValues(0.2, 0.8, juce::dontSendNotification);
    slider.setBounds(0, 0, 200, 30);
    const auto image = paint(slider);
    // Halfway between the thumbs is far from both of them, so only the bar can be lime there.
    const int a = juce::roundToInt(slider.getPositionOfValue(0.2));
    const int b = juce::roundToInt(slider.getPositionOfValue(0.8));
    const int mid = (a + b) / 2;
    EXPECT_EQ(image.getPixelAt(mid, 13), juce::Colours::lime);
    EXPECT_EQ(image.getPixelAt(mid, 16), juce::Colours::lime);
    EXPECT_NE(image.getPixelAt(mid, 11), juce::Colours::lime); // 4 pixels high, centred
    EXPECT_NE(image.getPixelAt(mid, 18), juce::Colours::lime);
}

TEST_F(LookAndFeelDrawing, VerticalTrackMarksZero)
{
    // Range 0 ... 1 with the thumb at the top: the mark lies at the bottom of the track.
    juce::Slider slider(juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    slider.setRange(0.0, 1.0);
    slider.setValue(1.0);
    slider.setBounds(0, 0, 40, 200);
    // The bottom is taken from the look's own layout, because that layout can differ from the
    // slider's bounds.
    const auto bottom = lookAndFeel->getSliderLayout(slider).sliderBounds.getBottom();
    const auto image = paint(slider);
    EXPECT_TRUE(near(image.getPixelAt(16, bottom - 1), juce::Colour(0xffd3d3d3), 4))
        << image.getPixelAt(16, bottom - 1).toString();

    // A range without zero has no mark.
    slider.setRange(1.0, 2.0);
    slider.setValue(2.0);
    // The same pixel loses most of its alpha once the range no longer holds 0.
    EXPECT_LT(paint(slider).getPixelAt(16, bottom - 1).getAlpha(), 0x80);
}

TEST_F(LookAndFeelDrawing, MenuBorderAndBody)
{
    juce::Image image(juce::Image::ARGB, 200, 100, true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        lookAndFeel->drawPopupMenuBackground(g, 200, 100);
    }
    const juce::Colour border{0xff4e5961}, body{0xff223039};
    // The border covers at least the outermost pixel on each side and at most two. From the third
    // pixel in, the body colour shows.
    for (const auto& p : {juce::Point<int>{0, 50}, {199, 50}, {100, 0}, {100, 99}})
        EXPECT_EQ(image.getPixelAt(p.x, p.y), border) << p.toString();
    for (const auto& p : {juce::Point<int>{2, 50}, {197, 50}, {100, 2}, {100, 97}, {100, 50}})
        EXPECT_EQ(image.getPixelAt(p.x, p.y), body) << p.toString();
}

TEST_F(LookAndFeelDrawing, HighlightedMenuItemReachesOnePixelBeyondItsArea)
{
    juce::Image image(juce::Image::ARGB, 100, 50, true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        // Not a separator, active and highlighted, with no tick, submenu, text, shortcut or icon.
        // Only the highlight is drawn.
        lookAndFeel->drawPopupMenuItem(g, {0, 10, 100, 24}, false, true, true, false, false, "", "",
                                       nullptr, nullptr);
    }
    const juce::Colour highlight{0xff4e5961};
    // The item spans rows 10 to 33. The highlight reaches row 9 above and row 34 below, but not
    // rows 8 or 35, and it leaves column 0 empty.
    EXPECT_EQ(image.getPixelAt(50, 9), highlight);
    EXPECT_EQ(image.getPixelAt(50, 34), highlight);
    EXPECT_EQ(image.getPixelAt(50, 8).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(50, 35).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(0, 20).getAlpha(), 0);
}

TEST_F(LookAndFeelDrawing, MenuAndTabMetrics)
{
    int w = 0, h = 0;
    lookAndFeel->getIdealPopupMenuItemSize("Save preset", false, 0, w, h);
    EXPECT_EQ(h, 24);
    EXPECT_GT(w, 0);
    // A separator is 1 pixel high, while a text item is 24.
    lookAndFeel->getIdealPopupMenuItemSize("", true, 0, w, h);
    EXPECT_EQ(h, 1);

    juce::TabbedButtonBar bar(juce::TabbedButtonBar::TabsAtTop);
    bar.setBounds(0, 0, 400, 24);
    for (const auto* name : {"One", "Two", "Three", "Four", "Five"})
        bar.addTab(name, juce::Colours::black, -1);
    // The width of the first tab ("One") at depth 24, in a 400-wide bar holding five tabs.
    EXPECT_EQ(lookAndFeel->getTabButtonBestWidth(*bar.getTabButton(0), 24), 82);
}

TEST_F(LookAndFeelDrawing, LabelDrawsOnlyItsBackgroundWhileBeingEdited)
{
    juce::Label label("value", "-12.5 dB");
    label.setColour(juce::Label::backgroundColourId, juce::Colours::blue);
    label.setColour(juce::Label::textColourId, juce::Colours::white);
    label.setBounds(0, 0, 80, 20);
    const auto shown = paint(label);
    // White text has a red channel above 0x80, while the blue fill has none, so any count above
    // zero means the text was drawn.
    int whiteish = 0;
    for (int x = 0; x < 80; ++x)
        whiteish += shown.getPixelAt(x, 10).getRed() > 0x80 ? 1 : 0;
    EXPECT_GT(whiteish, 0);

    label.setEditable(true);
    label.showEditor();
    ASSERT_TRUE(label.isBeingEdited());
    // drawLabel is called on a fresh image instead of paint(label), so the open editor child's own
    // drawing is left out of the check.
    juce::Image image(juce::Image::ARGB, 80, 20, true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        lookAndFeel->drawLabel(g, label);
    }
    // Columns 6 to 73 on the middle row must all be the plain fill, so no text is drawn under the
    // editor.
    for (int x = 6; x < 74; ++x)
        ASSERT_EQ(image.getPixelAt(x, 10), juce::Colours::blue) << x;
}

} // namespace
