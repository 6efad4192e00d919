/*
 * A JUCE look and feel that draws the editor's buttons, toggles and switches, popup menus, labels,
 * level meter, alert boxes, tabs and linear sliders with a value bubble that follows the thumb.
 * The constructor loads four images from the embedded binary data and fills the colour table. The
 * drawing methods read those colours back through findColour, so the constructor's setColour calls
 * decide most of the scheme. Two helpers, isInMenuBar and isInJuceWindow, sort each component into
 * the header bar, one of JUCE's own windows, or the editor, and the button and label methods
 * branch on that. For sliders, getSliderLayout places the bubble as the text box bounds, and the
 * thumb drawing reads that layout back so the bubble is painted where the text box sits.
 */
#include "editor/look/LookAndFeel_Global.h"

#include "editor/controls/ValueBoxLabel.h"
#include "editor/shell/MainMenuBar.h"

#include "BinaryData.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace zv::xq
{

namespace
{
// ImageCache keeps decoded images keyed by their source, so building this look and feel again
// reuses the decoded PNGs. It returns an invalid Image if the data cannot be decoded.
juce::Image loadImage(const void* data, int size)
{
    return juce::ImageCache::getFromMemory(data, size);
}
} // namespace

LookAndFeel_Global::LookAndFeel_Global()
    : valueTagImage(loadImage(BinaryData::value_tag_png, BinaryData::value_tag_pngSize)),
      bubbleImage(loadImage(BinaryData::bubble_png, BinaryData::bubble_pngSize)),
      tickBoxImage(loadImage(BinaryData::tick_box_png, BinaryData::tick_box_pngSize)),
      tickedBoxImage(loadImage(BinaryData::ticked_box_png, BinaryData::ticked_box_pngSize))
{
    // Every juce::Font built without a typeface name, such as the ones in getTextButtonFont and
    // getPopupMenuFont, picks up this sans-serif face.
    setDefaultSansSerifTypeface(typefaces->sansBold);

    using juce::Colour;
    // Order matters for the text buttons' "on" colour, which copies the accent as it stands.
    setColour(accentColourId, palette::colour(2));
    // In this file accentColourId is read back by the two-value slider's range bar and the alert's
    // warning triangle, and outlineColourId by drawButtonOutline through each button.
    setColour(accentEndColourId, Colour(colours::accentEnd));
    // drawButtonOutline looks this up through the button, so one button can give itself a visible
    // outline without changing the others.
    setColour(outlineColourId, Colour(colours::transparentWhite));
    setColour(panelBackgroundColourId, palette::colour(5));
    setColour(juce::Label::textColourId, Colour(colours::lightText));
    setColour(juce::Label::backgroundColourId, Colour(colours::transparentBlack));
    setColour(juce::Label::outlineWhenEditingColourId, Colour(colours::transparentWhite));
    setColour(juce::Label::backgroundWhenEditingColourId, Colour(colours::transparentBlack));
    setColour(juce::Label::textWhenEditingColourId, Colour(colours::lightText));
    setColour(juce::ToggleButton::textColourId, Colour(colours::lightText));
    setColour(juce::TabbedComponent::backgroundColourId, Colour(colours::transparentBlack));
    setColour(juce::TabbedComponent::outlineColourId, Colour(colours::white));
    // drawTabButton reads these two text ids and prefers a colour the bar itself specifies over
    // these.
    setColour(juce::TabbedButtonBar::tabTextColourId, Colour(colours::tabText));
    setColour(juce::TabbedButtonBar::frontTextColourId, Colour(colours::tabFrontText));
    setColour(juce::TabbedButtonBar::tabOutlineColourId, Colour(colours::tabOutline));
    setColour(juce::TabbedButtonBar::frontOutlineColourId, Colour(colours::white));
    // drawPopupMenuBackground fills the whole menu with the highlighted background and the body
    // with this colour, so these two entries set both the body and its thin border.
    setColour(juce::PopupMenu::backgroundColourId, palette::colour(13));
    setColour(juce::PopupMenu::textColourId, Colour(colours::white));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, palette::colour(14));
    setColour(juce::PopupMenu::highlightedTextColourId, Colour(colours::menuHighlightedText));
    // An alpha of 0x33 is 51 of 255, so the track is drawn at about a fifth opacity.
    setColour(juce::Slider::trackColourId,
              palette::colour(19).withAlpha(static_cast<juce::uint8>(0x33)));
    // getThumbColour reads this entry. It is the base of the slider discs, the switch thumb and
    // the ticked box fill.
    setColour(juce::Slider::thumbColourId, Colour(colours::white));
    setColour(juce::Slider::textBoxBackgroundColourId, palette::colour(9));
    setColour(juce::Slider::textBoxOutlineColourId, Colour(colours::transparentWhite));
    setColour(juce::Slider::textBoxTextColourId, Colour(colours::lightText));
    // createSliderTextBox copies this into the value box's TextEditor highlight, and the caret
    // uses the same colour.
    setColour(juce::Slider::textBoxHighlightColourId, Colour(colours::slateGrey));
    setColour(juce::CaretComponent::caretColourId, Colour(colours::slateGrey));
    // Both states are transparent, so an editor text button shows only its text unless the button
    // sets its own colour.
    setColour(juce::TextButton::buttonColourId, Colour(colours::transparentBlack));
    setColour(juce::TextButton::buttonOnColourId, Colour(colours::transparentBlack));
    setColour(juce::TextButton::textColourOffId, Colour(colours::dimmedWhite));
    setColour(juce::TextButton::textColourOnId, findColour(accentColourId));
    setColour(juce::TextEditor::backgroundColourId, palette::colour(9));
    setColour(juce::TextEditor::textColourId, Colour(colours::white));
    setColour(juce::HyperlinkButton::textColourId, Colour(colours::white));
}

LookAndFeel_Global::~LookAndFeel_Global() = default;

namespace
{
// Only the direct parent is checked. A button nested one level deeper inside the menu bar is
// treated as an editor button.
bool isInMenuBar(const juce::Component& c)
{
    return dynamic_cast<const MainMenuBar*>(c.getParentComponent()) != nullptr;
}

// JUCE's own windows (alert boxes, the file chooser, dialogs such as the Standalone's audio
// settings) are drawn with this look and feel too, as the desktop's default. The editor's
// text-only buttons and dark label fill suit its panel, not those windows.
bool isInJuceWindow(const juce::Component& c)
{
    // Being anywhere inside an AudioProcessorEditor wins. A dialog-like window placed as a child
    // of the editor is styled as editor content.
    return c.findParentComponentOfClass<juce::AudioProcessorEditor>() == nullptr &&
           (c.findParentComponentOfClass<juce::AlertWindow>() != nullptr ||
            c.findParentComponentOfClass<juce::DialogWindow>() != nullptr ||
            c.findParentComponentOfClass<juce::FileChooserDialogBox>() != nullptr);
}

juce::Colour withAlphaScaled(juce::Colour c, float factor)
{
    return c.withAlpha(static_cast<juce::uint8>(
        juce::jmin(255, juce::roundToInt(static_cast<float>(c.getAlpha()) * factor))));
}

// The outline of text and drawable buttons: inset by half its width so that it stays inside.
void drawButtonOutline(juce::Graphics& g, const juce::Component& button, float cornerSize)
{
    // A 1.5-pixel stroke is centred on the rectangle's edge, so insetting by 0.75 puts its outer
    // edge exactly on the bounds. For a 100 × 30 button the rectangle spans 0.75 to 99.25 and the
    // stroke covers 0 to 100. The jmax calls keep the size non-negative for buttons under 1.5
    // pixels.
    const auto w = static_cast<float>(button.getWidth());
    const auto h = static_cast<float>(button.getHeight());
    g.setColour(button.findColour(outlineColourId));
    g.drawRoundedRectangle(0.75f, 0.75f, juce::jmax(w - 1.5f, 0.0f), juce::jmax(h - 1.5f, 0.0f),
                           cornerSize, 1.5f);
}

// Only the two top corners rounded: a rounded fill, then its lower part squared off.
void fillTopRounded(juce::Graphics& g, juce::Rectangle<float> r, float cornerSize)
{
    // The second fill starts cornerSize below the top and has square corners, so it covers the two
    // rounded lower corners. If r is shorter than cornerSize, the trimmed rectangle is empty and
    // all four corners stay rounded.
    g.fillRoundedRectangle(r, cornerSize);
    g.fillRect(r.withTrimmedTop(cornerSize));
}

// drawLinearSliderBackground uses this to choose a horizontal track. Every other style gets the
// vertical one.
bool isHorizontalLinear(juce::Slider::SliderStyle style)
{
    using S = juce::Slider;
    return style == S::LinearHorizontal || style == S::LinearBar ||
           style == S::TwoValueHorizontal || style == S::ThreeValueHorizontal;
}

// Sliders small in height get a smaller thumb and bubble; from 48 pixels up they are full size.
float sizeFactor(const juce::Slider& slider)
{
    // Integer half-height over 24, capped at 1. A 30-pixel slider gives 15 / 24 = 0.625. A
    // 49-pixel slider gives 24 / 24 = 1, because the integer division drops the odd pixel.
    return juce::jmin(1.0f, static_cast<float>(slider.getHeight() / 2) / 24.0f);
}
} // namespace

// This reads this look and feel's own table, not the slider's, so a slider that sets its own
// thumbColourId does not change the discs drawn here.
juce::Colour LookAndFeel_Global::getThumbColour() const
{
    return findColour(juce::Slider::thumbColourId);
}

juce::Colour LookAndFeel_Global::getThumbHighlightColour() const
{
    // The colour halfway between the thumb colour and a brightened yellow. It is the light end of
    // every thumb and tick-box gradient.
    return getThumbColour().interpolatedWith(juce::Colour(colours::brightYellow).brighter(0.4f),
                                             0.5f);
}

//==============================================================================
juce::Path LookAndFeel_Global::getTickShape(float height)
{
    // The tick lives in a height × height square: it starts at (0.25, 0.5), runs down to (0.5,
    // 0.75) and up to (0.75, 0.25). drawTickBox builds it at the box height, and the menu builds
    // it at height 1 and scales it into the icon column.
    juce::Path tick;
    tick.startNewSubPath(0.25f * height, 0.5f * height);
    tick.lineTo(0.5f * height, 0.75f * height);
    tick.lineTo(0.75f * height, 0.25f * height);
    return tick;
}

// There are three cases: the menu bar draws nothing; JUCE's windows get their own face and outline
// and ignore backgroundColour; editor buttons get backgroundColour plus the shared outline.
void LookAndFeel_Global::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& backgroundColour,
                                              bool isMouseOver, bool isButtonDown)
{
    // The header bar's buttons sit on the bar's own background.
    if (isInMenuBar(button))
        return;
    // The face comes from the palette, darkened by 0.2 while pressed or brightened by 0.3 under
    // the mouse, and drawn at half alpha when disabled. The 0.75 inset keeps the 1.5-pixel outline
    // inside the bounds.
    if (isInJuceWindow(button))
    {
        // A face and an outline, so that a dialog's choices read as buttons.
        auto face = palette::colour(10);
        if (isButtonDown)
            face = face.darker(0.2f);
        else if (isMouseOver)
            face = face.brighter(0.3f);
        const auto bounds = button.getLocalBounds().toFloat().reduced(0.75f);
        g.setColour(face.withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
        g.fillRoundedRectangle(bounds, 4.0f);
        g.setColour(palette::colour(18));
        g.drawRoundedRectangle(bounds, 4.0f, 1.5f);
        return;
    }
    // backgroundColour is whatever JUCE passes for the button's current state, so the transparent
    // button colours set in the constructor normally leave only the outline.
    g.setColour(backgroundColour);
    g.fillRoundedRectangle(button.getLocalBounds().toFloat(), 4.0f);
    drawButtonOutline(g, button, 4.0f);
}

// The height argument is ignored. Menu-bar buttons get 13 pixels, and every other button keeps
// juce::Font's default height, boldened.
juce::Font LookAndFeel_Global::getTextButtonFont(juce::TextButton& button, int)
{
    auto font = juce::Font().boldened();
    if (isInMenuBar(button))
        font.setHeight(13.0f);
    return font;
}

void LookAndFeel_Global::drawButtonText(juce::Graphics& g, juce::TextButton& button,
                                        bool isMouseOver, bool isButtonDown)
{
    // A name that starts with "button a b" (in any case) and does not contain "copy" gets the A /
    // B drawing below. All other names are split by where the button sits: JUCE windows in white
    // on one line, the menu bar in its on/off text colour on one line, and the editor through
    // LookAndFeel_V2.
    const auto name = button.getName();
    if (!name.startsWithIgnoreCase("button a b") || name.containsIgnoreCase("copy"))
    {
        if (isInJuceWindow(button))
            drawOneLineButtonText(g, button, juce::Colour(colours::white));
        else if (isInMenuBar(button))
            drawOneLineButtonText(g, button,
                                  button.findColour(button.getToggleState()
                                                        ? juce::TextButton::textColourOnId
                                                        : juce::TextButton::textColourOffId));
        else
            juce::LookAndFeel_V2::drawButtonText(g, button, isMouseOver, isButtonDown);
        // Returning here keeps the A / B layout off every button that took one of the ordinary
        // paths.
        return;
    }

    // The A / B switch: the letter of the state being edited at full strength.
    const int h = button.getHeight();
    const auto font = getTextButtonFont(button, h);
    g.setFont(font);
    const auto colour =
        button.findColour(button.getToggleState() ? juce::TextButton::textColourOnId
                                                  : juce::TextButton::textColourOffId);
    // With h = 24, yIndent is min(4, 7) = 4. With a 13-pixel font, 0.6 × 13 rounds to 8 and 1.8 ×
    // 8 rounds to 14, so leftIndent is 14. An 80-pixel button then leaves 66 pixels, split into
    // thirds of 22.
    const int yIndent = juce::jmin(4, juce::roundToInt(0.3 * h));
    const int leftIndent = juce::roundToInt(1.8 * juce::roundToInt(0.6f * font.getHeight()));
    const int available = button.getWidth() - leftIndent;
    // Under 3 pixels a third would be 0 wide, so nothing is drawn.
    if (available < 3)
        return;
    const int third = available / 3;
    // contains is case-sensitive, so only an uppercase A or B in the name lights that letter. A
    // disabled button shows both letters at half strength.
    const auto strength = [&](const char* letter)
    { return button.isEnabled() && name.contains(letter) ? 1.0f : 0.5f; };
    const std::array<std::pair<const char*, float>, 3> parts{
        {{"A", strength("A")}, {"|", 0.5f}, {"B", strength("B")}}};
    for (int i = 0; i < 3; ++i)
    {
        // The separator stays at half strength. Each letter's strength scales the on or off text
        // colour's alpha.
        g.setColour(withAlphaScaled(colour, parts[static_cast<size_t>(i)].second));
        // Each part is centred in its own third, starting after leftIndent, with up to two lines.
        g.drawFittedText(parts[static_cast<size_t>(i)].first, leftIndent + i * third, yIndent,
                         third, h - 2 * yIndent, juce::Justification::centred, 2);
    }
}

// As JUCE's own button text, but on one line at the button's font: text too long for the button
// (a preset's name) is cut with an ellipsis instead of being squeezed onto two tiny lines.
void LookAndFeel_Global::drawOneLineButtonText(juce::Graphics& g, juce::TextButton& button,
                                               juce::Colour colour)
{
    // Worked example for a 120 × 24 button with a 13-pixel font: cornerSize is 12 and fontHeight
    // is round(7.8) = 8. Each indent is min(8, 2 + 12 / 2) = 8, or min(8, 2 + 3) = 5 on a side
    // connected to a neighbour. That leaves 104 pixels of text.
    const auto font = getTextButtonFont(button, button.getHeight());
    g.setFont(font);
    g.setColour(colour.withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
    const int cornerSize = juce::jmin(button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt(font.getHeight() * 0.6f);
    const int leftIndent =
        juce::jmin(fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent =
        juce::jmin(fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - leftIndent - rightIndent;
    // When the indents take up the whole width, nothing is drawn. Otherwise drawText's last
    // argument adds the ellipsis.
    if (textWidth > 0)
        g.drawText(button.getButtonText(), leftIndent, 0, textWidth, button.getHeight(),
                   juce::Justification::centred, true);
}

// A name starting with "switch" (case-sensitive) draws a sliding switch. Every other toggle draws
// a tick box with its text beside it.
void LookAndFeel_Global::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button,
                                          bool isHighlighted, bool isDown)
{
    const auto w = static_cast<float>(button.getWidth());
    const auto h = static_cast<float>(button.getHeight());

    if (button.getName().startsWith("switch"))
    {
        // The thumb is a square of side min(w, h): at the left when off, at the right when on. For
        // a 40 × 16 switch, s is 16 and the on position is x = 24. The gradient runs from the
        // highlight at the thumb's top right to the thumb colour at its bottom left.
        const float s = juce::jmin(w, h);
        const float x = button.getToggleState() ? w - s : 0.0f;
        g.setColour(juce::Colour(colours::switchTrack));
        g.fillRoundedRectangle(0.0f, 0.0f, w, h, 2.0f);
        g.setGradientFill(juce::ColourGradient(getThumbHighlightColour(), x + s, 0.0f,
                                               getThumbColour(), x, s, false));
        g.fillRoundedRectangle(x, 0.0f, s, s, 2.0f);
        return;
    }

    g.setFont(juce::Font(11.0f, juce::Font::bold));
    // The focus rectangle uses the TextEditor's focused outline colour as found through the
    // button, so a button can override it.
    if (button.hasKeyboardFocus(true))
    {
        g.setColour(button.findColour(juce::TextEditor::focusedOutlineColourId));
        g.drawRect(0, 0, button.getWidth(), button.getHeight(), 1);
    }
    // A 15 × 15 box at x = 4, centred vertically. The text starts at 25, six pixels after the box
    // ends at 19, and stops two pixels short of the right edge.
    drawTickBox(g, button, 4.0f, (h - 15.0f) / 2.0f, 15.0f, 15.0f, button.getToggleState(),
                button.isEnabled(), isHighlighted, isDown);
    g.setColour(button.findColour(juce::ToggleButton::textColourId));
    // setOpacity after setColour halves the text colour for a disabled button.
    if (!button.isEnabled())
        g.setOpacity(0.5f);
    g.drawFittedText(button.getButtonText(), 25, 0, button.getWidth() - 27, button.getHeight(),
                     juce::Justification::centredLeft, 10);
}

// Only the position, size and ticked state matter; the component and the other three flags are
// ignored. An unticked box is a white outline. A ticked box is filled with the thumb gradient and
// carries a white tick.
void LookAndFeel_Global::drawTickBox(juce::Graphics& g, juce::Component&, float x, float y, float w,
                                     float h, bool ticked, bool, bool, bool)
{
    if (!ticked)
    {
        g.setColour(juce::Colour(colours::white));
        g.drawRoundedRectangle(x, y, w, h, 3.0f, 1.5f);
        return;
    }
    g.setGradientFill(juce::ColourGradient(getThumbHighlightColour(), x + w, y, getThumbColour(), x,
                                           y + h, false));
    g.fillRoundedRectangle(x, y, w, h, 3.0f);

    const auto tick = getTickShape(h);
    // The tick is fitted into the box inset by h / 3.3 on each side. For h = 15, the inset is
    // about 4.55, leaving a square of about 5.9 in which the tick is centred with its shape kept.
    const float d = h / 3.3f;
    const juce::Rectangle<float> area{x + d, y + d, juce::jmax(w - 2 * d, 0.0f),
                                      juce::jmax(h - 2 * d, 0.0f)};
    const juce::PathStrokeType stroke(2.0f, juce::PathStrokeType::curved,
                                      juce::PathStrokeType::rounded);
    g.setColour(juce::Colour(colours::white));
    if (area.isEmpty())
        g.strokePath(tick, stroke);
    else
        g.strokePath(tick, stroke,
                     juce::RectanglePlacement(juce::RectanglePlacement::centred)
                         .getTransformToFit(tick.getBounds(), area));
}

// The highlight and pressed flags are ignored. The corner size is a third of the height, so a
// 30-pixel button has 10-pixel corners, and the same size rounds the outline.
void LookAndFeel_Global::drawDrawableButton(juce::Graphics& g, juce::DrawableButton& button, bool,
                                            bool)
{
    const bool on = button.getToggleState();
    const int w = button.getWidth(), h = button.getHeight();
    const auto cornerSize = static_cast<float>(h / 3);

    g.setColour(button.findColour(on ? juce::DrawableButton::backgroundOnColourId
                                     : juce::DrawableButton::backgroundColourId));
    g.fillRoundedRectangle(button.getLocalBounds().toFloat(), cornerSize);

    if (button.getStyle() == juce::DrawableButton::ImageAboveTextLabel)
    {
        // The label takes a quarter of the height, up to 16 pixels: 10 pixels for a 40-pixel
        // button. It sits one pixel above the bottom, with 2 pixels of margin at each side.
        const int textH = juce::jmin(16, juce::roundToInt(0.25 * h));
        if (textH > 0)
        {
            g.setFont(static_cast<float>(textH));
            // Disabled text drops to 0.4 alpha, which is fainter than the half used elsewhere in
            // this file.
            g.setColour(button
                            .findColour(on ? juce::DrawableButton::textColourOnId
                                           : juce::DrawableButton::textColourId)
                            .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.4f));
            g.drawFittedText(button.getButtonText(), 2, h - textH - 1, w - 4, textH,
                             juce::Justification::centred, 1);
        }
    }
    drawButtonOutline(g, button, cornerSize);
}

//==============================================================================
void LookAndFeel_Global::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    // The highlight colour shows as a thin border around the body.
    g.fillAll(findColour(juce::PopupMenu::highlightedBackgroundColourId));
    // The body is inset 1.5 pixels, so a 1.5-pixel band of the highlight colour stays visible
    // around it.
    g.setColour(findColour(juce::PopupMenu::backgroundColourId));
    g.fillRoundedRectangle(1.5f, 1.5f, static_cast<float>(width) - 3.0f,
                           static_cast<float>(height) - 3.0f, 1.0f);
}

void LookAndFeel_Global::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area,
                                           bool isSeparator, bool isActive, bool isHighlighted,
                                           bool isTicked, bool hasSubMenu, const juce::String& text,
                                           const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon,
                                           const juce::Colour* textColourToUse)
{
    // The separator is drawn across the item's vertical middle in the same palette entry the
    // constructor gives the highlighted background. getIdealPopupMenuItemSize makes that row 1
    // pixel high.
    if (isSeparator)
    {
        const auto y = static_cast<float>(area.getY() + area.getHeight() / 2);
        g.setColour(palette::colour(14));
        g.drawLine(static_cast<float>(area.getX()), y, static_cast<float>(area.getRight()), y,
                   1.5f);
        return;
    }

    // A colour the menu item supplies wins over the menu's text colour.
    const auto textColour =
        textColourToUse == nullptr ? findColour(juce::PopupMenu::textColourId) : *textColourToUse;
    auto r = area.reduced(1);
    // Only active items highlight. An inactive item under the mouse stays at half alpha.
    if (isHighlighted && isActive)
    {
        // One pixel over the item at top and bottom, so that neighbouring highlights join.
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(area.getX() + 1, area.getY() - 1, area.getWidth() - 2, area.getHeight() + 2);
        g.setColour(findColour(juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour(textColour.withMultipliedAlpha(isActive ? 1.0f : 0.5f));
    }

    // Horizontal padding is min(5, width / 20), so a 60-pixel item gets 3 pixels on each side.
    r.reduce(juce::jmin(5, area.getWidth() / 20), 0);
    auto font = getPopupMenuFont();
    // The font is capped at the row height divided by 1.3. A 24-pixel item gives r a height of 22
    // and a cap of about 16.9, so the 13-pixel menu font is left as it is.
    const auto maxFontHeight = static_cast<float>(r.getHeight()) / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight(maxFontHeight);
    g.setFont(font);

    // The icon column, about 17 pixels in a 24-pixel row, is taken even when there is no icon or
    // tick, so every item's text starts at the same place. An item with an icon gets an extra half
    // column of gap.
    const auto iconArea = r.removeFromLeft(juce::roundToInt(maxFontHeight)).toFloat();
    if (icon != nullptr)
    {
        icon->drawWithin(
            g, iconArea,
            juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft(juce::roundToInt(maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        // A unit tick is scaled into the icon column, narrowed by a quarter of its width on each
        // side, keeping its proportions.
        const auto tick = getTickShape(1.0f);
        g.strokePath(
            tick,
            juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
            tick.getTransformToScaleToFit(iconArea.reduced(iconArea.getWidth() / 4.0f, 0.0f),
                                          true));
    }

    if (hasSubMenu)
    {
        // The arrow's size comes from the menu font's ascent before any height cap. Its column is
        // taken from the right of r, and the chevron is 0.6 of that size wide.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = static_cast<float>(r.removeFromRight(static_cast<int>(arrowH)).getX());
        const auto halfH = static_cast<float>(r.getCentreY());
        juce::Path arrow;
        arrow.startNewSubPath(x, halfH - arrowH * 0.5f);
        arrow.lineTo(x + arrowH * 0.6f, halfH);
        arrow.lineTo(x, halfH + arrowH * 0.5f);
        g.strokePath(arrow, juce::PathStrokeType(2.0f));
    }

    // A 3-pixel gap before the label. The shortcut is drawn right-aligned in the same rectangle,
    // at three quarters of the font height and slightly narrowed.
    r.removeFromRight(3);
    g.drawFittedText(text, r, juce::Justification::centredLeft, 1);
    if (shortcutKeyText.isNotEmpty())
    {
        auto small = font;
        small.setHeight(small.getHeight() * 0.75f);
        small.setHorizontalScale(0.95f);
        g.setFont(small);
        g.drawText(shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font LookAndFeel_Global::getPopupMenuFont()
{
    // The default typeface set in the constructor, at 13 pixels and bold.
    return juce::Font().withHeight(13.0f).boldened();
}

void LookAndFeel_Global::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                                   int standardMenuItemHeight, int& idealWidth,
                                                   int& idealHeight)
{
    // The base call supplies the ideal width. The height is then fixed at 24 for items and 1 for
    // separators, whatever standardMenuItemHeight asks for.
    juce::LookAndFeel_V4::getIdealPopupMenuItemSize(text, isSeparator, standardMenuItemHeight,
                                                    idealWidth, idealHeight);
    idealHeight = isSeparator ? 1 : 24;
}

void LookAndFeel_Global::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // The text label starts 14 pixels in from the left and stops 20 pixels short of the right
    // edge, with one pixel trimmed at the top and bottom.
    label.setBounds(14, 1, box.getWidth() - 34, box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
}

void LookAndFeel_Global::drawLabel(juce::Graphics& g, juce::Label& label)
{
    // The fill on this look and feel is the editor's; in JUCE's own windows only a label's own
    // fill counts (the audio settings' labels would otherwise sit on dark patches, cut at the
    // window's edge).
    if (label.isColourSpecified(juce::Label::backgroundColourId) || !isInJuceWindow(label))
    {
        // The rounded fill uses the label's background colour, which is the transparent black set
        // in the constructor unless the label or a parent overrides it.
        g.setColour(label.findColour(juce::Label::backgroundColourId));
        g.fillRoundedRectangle(label.getLocalBounds().toFloat(), 6.0f);
    }
    // While the label is being edited, its TextEditor shows the text, so only the fill is drawn.
    if (label.isBeingEdited())
        return;

    const auto font = label.getFont();
    const auto border = label.getBorderSize();
    // The border limits the number of lines only; the text may use the whole label.
    const int lines = static_cast<int>(
        static_cast<float>(label.getHeight() - border.getTop() - border.getBottom()) /
        font.getHeight());
    g.setColour(label.findColour(juce::Label::textColourId));
    g.setFont(font);
    g.drawFittedText(label.getText(), label.getLocalBounds(), label.getJustificationType(), lines,
                     label.getMinimumHorizontalScale());
}

juce::Font LookAndFeel_Global::getLabelFont(juce::Label& label)
{
    // The height is min(label height, 14), so a 10-pixel label gets a 10-pixel font.
    return juce::Font().withHeight(static_cast<float>(juce::jmin(label.getHeight(), 14)));
}

void LookAndFeel_Global::drawLevelMeter(juce::Graphics& g, int width, int height, float level)
{
    // JUCE's seven blocks, but not in the thumb colour, which is the product's red: dim blocks in
    // silence, light blue ones for signal and red only for the top block.
    constexpr int blocks = 7;
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    g.setColour(palette::colour(13));
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 3.0f);

    // The level is clamped to 0..1 before scaling, so out-of-range input lights no blocks or all
    // seven. A level of 0.6 gives 4.2, so 4 blocks are lit.
    const int lit = juce::roundToInt(static_cast<float>(blocks) * juce::jlimit(0.0f, 1.0f, level));
    // Seven equal slots share the width minus 2-pixel margins. Each block fills 94% of its slot,
    // offset by 3%. A 74-pixel meter gives 10-pixel slots with 9.4-pixel blocks starting 2.3
    // pixels in.
    const float blockWidth = (w - 4.0f) / static_cast<float>(blocks);
    for (int i = 0; i < blocks; ++i)
    {
        if (i >= lit)
            g.setColour(palette::colour(14));
        else
            g.setColour(i < blocks - 1 ? palette::colour(8) : palette::colour(2));
        g.fillRoundedRectangle(2.0f + static_cast<float>(i) * blockWidth + 0.03f * blockWidth, 2.0f,
                               0.94f * blockWidth, h - 4.0f, 0.1f * blockWidth);
    }
}

void LookAndFeel_Global::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert,
                                      const juce::Rectangle<int>& textArea,
                                      juce::TextLayout& textLayout)
{
    // The text position is worked out here, so JUCE's text area is not used.
    juce::ignoreUnused(textArea);
    // The menus' colours, and the icon whole inside the box in the room JUCE leaves for it left
    // of the text.
    const auto bounds = alert.getLocalBounds().toFloat();
    g.setColour(palette::colour(13));
    g.fillRoundedRectangle(bounds, 4.0f);
    g.setColour(palette::colour(14));
    g.drawRoundedRectangle(bounds.reduced(0.75f), 4.0f, 1.5f);

    // With an icon the text starts 80 pixels in; with no icon it starts at 0.
    constexpr int iconSpace = 80;
    const auto type = alert.getAlertType();
    int textLeft = 0;
    if (type != juce::MessageBoxIconType::NoIcon)
    {
        // The icon occupies a fixed 44 × 40 area at (20, 24), whatever the alert's size.
        const juce::Rectangle<float> iconArea(20.0f, 24.0f, 44.0f, 40.0f);
        juce::Path icon;
        juce::String character;
        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            icon.addTriangle(iconArea.getCentreX(), iconArea.getY(), iconArea.getRight(),
                             iconArea.getBottom(), iconArea.getX(), iconArea.getBottom());
            icon = icon.createPathWithRoundedCorners(3.0f);
            character = "!";
            g.setColour(findColour(accentColourId));
        }
        else
        {
            icon.addEllipse(iconArea.withSizeKeepingCentre(40.0f, 40.0f));
            // Any type other than warning or info gets a question mark.
            character = type == juce::MessageBoxIconType::InfoIcon ? "i" : "?";
            g.setColour(palette::colour(11));
        }
        // The sign is cut out of the shape.
        juce::GlyphArrangement sign;
        sign.addFittedText(juce::Font(26.0f, juce::Font::bold), character, iconArea.getX(),
                           iconArea.getY() + 8.0f, iconArea.getWidth(), iconArea.getHeight() - 8.0f,
                           juce::Justification::centred, 1);
        // createPath adds the glyph outline to the shape. With even-odd winding, the area inside
        // both is left unfilled, which is how the sign becomes a hole.
        sign.createPath(icon);
        icon.setUsingNonZeroWinding(false);
        g.fillPath(icon);
        textLeft = iconSpace;
    }

    // The text starts 30 pixels down, and its height leaves room for the button row plus 20
    // pixels.
    const juce::Rectangle<int> text(textLeft, 30, alert.getWidth(),
                                    alert.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw(g, text.toFloat());
}

//==============================================================================
int LookAndFeel_Global::getSliderThumbRadius(juce::Slider& slider)
{
    // The radius is max(6, 8 × sizeFactor), rounded. A 30-pixel slider gives 8 × 0.625 = 5, raised
    // to 6. Sliders from 48 pixels up get 8.
    return juce::roundToInt(juce::jmax(6.0f, 8.0f * sizeFactor(slider)));
}

void LookAndFeel_Global::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float minSliderPos, float maxSliderPos,
                                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Bar styles keep LookAndFeel_V4's drawing. Every other style goes through the two overrides
    // below, background first, so the thumb and bubble paint over the track.
    if (style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos,
                                               maxSliderPos, style, slider);
        return;
    }
    drawLinearSliderBackground(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                               slider);
    drawLinearSliderThumb(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                          slider);
}

void LookAndFeel_Global::drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width,
                                                    int height, float, float, float,
                                                    juce::Slider::SliderStyle style,
                                                    juce::Slider& slider)
{
    g.setColour(findColour(juce::Slider::trackColourId));
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
    // A 3-pixel track runs through the vertical middle of a horizontal slider, or through the
    // horizontal middle of a vertical one.
    if (isHorizontalLinear(style))
    {
        const auto mid = fy + static_cast<float>(height / 2);
        g.drawLine(fx, mid, fx + static_cast<float>(width + 10), mid, 3.0f);
    }
    else
    {
        const auto mid = fx + static_cast<float>(width / 2);
        g.drawLine(mid, fy, mid, fy + static_cast<float>(height), 3.0f);
    }

    // Only plain vertical sliders get the zero mark.
    if (style != juce::Slider::LinearVertical)
        return;
    const auto minimum = slider.getMinimum(), maximum = slider.getMaximum();
    // The range must reach 0 from below and have a positive top. -24..12 and 0..1 pass; 1..10
    // returns here.
    if (!(minimum <= 0.0 && juce::jmax(maximum, minimum) > 0.0))
        return;
    // The mark for 0 lies where the thumb would sit for a value of 0.
    const auto p = static_cast<float>(1.0 - slider.valueToProportionOfLength(0.0));
    if (p < 0.0f || p > 1.0f)
        return;
    // zeroY maps p into the slider bounds from the default look and feel's layout. With bounds at
    // y = 40 and a height of 120, p = 0.333 puts the mark at 80.
    const auto bounds =
        juce::LookAndFeel::getDefaultLookAndFeel().getSliderLayout(slider).sliderBounds;
    const auto zeroY =
        p * static_cast<float>(bounds.getHeight()) + static_cast<float>(bounds.getY());
    // The mark is 10 pixels wide and 2 pixels thick, centred on half the width.
    const auto mid = static_cast<float>(width / 2);
    g.setColour(juce::Colour(colours::lightText));
    g.drawLine(mid - 5.0f, zeroY, mid + 5.0f, zeroY, 2.0f);
}

void LookAndFeel_Global::drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width,
                                               int height, float sliderPos, float minSliderPos,
                                               float maxSliderPos, juce::Slider::SliderStyle style,
                                               juce::Slider& slider)
{
    // centredY centres the disc vertically in the track area passed in.
    const int diameter = 2 * getSliderThumbRadius(slider);
    const auto d = static_cast<float>(diameter);
    const auto centredY = static_cast<float>(height - diameter) / 2.0f + static_cast<float>(y);

    switch (style)
    {
    case juce::Slider::LinearHorizontal:
    {
        drawSliderThumbDisc(g, slider, sliderPos - d / 2.0f, centredY, d);
        const auto tb = getSliderLayout(slider).textBoxBounds.toFloat();
        // The arrow points back towards the thumb, from whichever side the bubble sits.
        const float tipX = tb.getX() > sliderPos ? tb.getX() - 3.0f : tb.getRight() + 3.0f;
        drawValueBubble(g, tb.translated(0.0f, 2.0f), {tipX, tb.getBottom() + 3.0f});
        break;
    }
    case juce::Slider::LinearVertical:
    {
        const auto tb = getSliderLayout(slider).textBoxBounds.toFloat();
        const auto thumbX = static_cast<float>(width - diameter) / 2.0f + static_cast<float>(x);
        // The thumb never slides under the bubble at the top.
        const auto thumbY = juce::jmax(sliderPos - d / 2.0f, tb.getHeight() + d / 2.0f);
        drawSliderThumbDisc(g, slider, thumbX, thumbY, d);
        drawValueBubble(g, tb.translated(0.0f, 2.0f),
                        {static_cast<float>(x + width / 2), tb.getBottom() + 3.0f});
        break;
    }
    case juce::Slider::TwoValueHorizontal:
        // A 4-pixel accent bar centred on the slider's own height joins the two thumb positions.
        // The two discs are drawn over its ends.
        g.setColour(slider.findColour(accentColourId));
        g.fillRect(minSliderPos, static_cast<float>(slider.getHeight() / 2 - 2),
                   maxSliderPos - minSliderPos, 4.0f);
        drawSliderThumbDisc(g, slider, minSliderPos - d / 2.0f, centredY, d);
        drawSliderThumbDisc(g, slider, maxSliderPos - d / 2.0f, centredY, d);
        break;
    // Three-value and any other styles keep LookAndFeel_V2's thumbs.
    default:
        juce::LookAndFeel_V2::drawLinearSliderThumb(g, x, y, width, height, sliderPos, minSliderPos,
                                                    maxSliderPos, style, slider);
        break;
    }
}

void LookAndFeel_Global::drawSliderThumbDisc(juce::Graphics& g, juce::Slider& slider, float x,
                                             float y, float d)
{
    // A full-size white disc, then a gradient disc inset 1.5 pixels, leaves a white ring. The
    // gradient runs from the highlight at the top right, through the darkened highlight at 25% and
    // the thumb colour at 70%, to the thumb colour at the bottom left. A disabled slider draws
    // both gradient colours at 70% alpha.
    const auto highlight = getThumbHighlightColour();
    const auto thumb = getThumbColour();
    const float alpha = slider.isEnabled() ? 1.0f : 0.7f;
    juce::ColourGradient gradient(withAlphaScaled(highlight, alpha), x + d, y,
                                  withAlphaScaled(thumb, alpha), x, y + d, false);
    gradient.addColour(0.25, withAlphaScaled(highlight.darker(0.4f), alpha));
    gradient.addColour(0.7, withAlphaScaled(thumb, alpha));

    g.setColour(juce::Colour(colours::white));
    g.fillEllipse(x, y, d, d);
    g.setGradientFill(gradient);
    const auto inner = juce::jmax(d - 3.0f, 0.0f);
    g.fillEllipse(x + 1.5f, y + 1.5f, inner, inner);
}

void LookAndFeel_Global::drawValueBubble(juce::Graphics& g, juce::Rectangle<float> body,
                                         juce::Point<float> tip)
{
    juce::Path bubble;
    // The bubble's arrow runs to the tip, with a 3-pixel base and 3-pixel corners, within the body
    // expanded by 3. The shadow is filled in place and the body 1.5 pixels higher, so the shadow
    // shows along the lower edge.
    bubble.addBubble(body, body.expanded(3.0f), tip, 3.0f, 3.0f);
    g.setColour(juce::Colour(colours::bubbleShadow));
    g.fillPath(bubble);
    g.setColour(palette::colour(12));
    g.fillPath(bubble, juce::AffineTransform::translation(0.0f, -1.5f));
}

juce::Label* LookAndFeel_Global::createSliderTextBox(juce::Slider& slider)
{
    // JUCE's Slider takes ownership of the returned label. The slider's text colour goes to both
    // the label and its editor, so the text keeps its colour while being edited.
    auto* label = new ValueBoxLabel(slider);
    const auto text = slider.findColour(juce::Slider::textBoxTextColourId);
    label->setColour(juce::TextEditor::textColourId, text);
    label->setColour(juce::Label::textColourId, text);
    label->setColour(juce::TextEditor::outlineColourId, juce::Colour(colours::transparentBlack));
    label->setColour(juce::TextEditor::highlightColourId,
                     slider.findColour(juce::Slider::textBoxHighlightColourId));
    label->setFont(label->getFont().boldened());
    return label;
}

juce::Font LookAndFeel_Global::getSliderPopupFont(juce::Slider&)
{
    juce::Label bubble("bubble");
    return getLabelFont(bubble);
}

juce::Slider::SliderLayout LookAndFeel_Global::getSliderLayout(juce::Slider& slider)
{
    using S = juce::Slider;
    // The default layout is kept when the text box has an explicit size, or for two- and
    // three-value sliders.
    auto layout = juce::LookAndFeel_V2::getSliderLayout(slider);
    const auto style = slider.getSliderStyle();
    if (slider.getTextBoxWidth() != 0 || slider.getTextBoxHeight() != 0 || slider.isTwoValue() ||
        slider.isThreeValue())
        return layout;

    // A text box of size 0 x 0 asks for the bubble that rides along with the thumb.
    const int radius = getSliderThumbRadius(slider);
    if (slider.getTextBoxPosition() != S::NoTextBox)
    {
        const bool linear = style == S::LinearHorizontal || style == S::LinearBar ||
                            style == S::LinearVertical || style == S::LinearBarVertical;
        // For linear styles, t is the pixel position of the current value. For other styles it is
        // 0.
        const float t = linear ? slider.getPositionOfValue(slider.getValue()) : 0.0f;
        // The bubble is min(width, 92) − 20 wide: 72 for a 200-pixel slider, 40 for a 60-pixel
        // one. Its height is between 18 and 20, because sizeFactor never exceeds 1.
        const float bw = static_cast<float>(juce::jmin(slider.getWidth(), 92) - 20);
        const float bh = juce::jmax(18.0f, 20.0f * sizeFactor(slider));
        const auto r = static_cast<float>(radius);
        float bx = 0.0f, by = 0.0f, boxW = 0.0f, boxH = 0.0f;
        if (style == S::LinearHorizontal || style == S::LinearBar)
        {
            // The bubble goes right of the thumb by one radius and above the middle by its height
            // plus a radius. For a 200 × 60 slider with r = 8, bh = 20 and t = 150: bx = 158, and
            // since 158 + 72 runs past 200, bx becomes 150 − 8 − 72 = 70. by is 30 − 28 = 2.
            bx = static_cast<float>(static_cast<int>(t)) + r;
            by = static_cast<float>(slider.getHeight() / 2) - bh - r;
            if (static_cast<float>(slider.getWidth()) <= bx + bw)
                bx = static_cast<float>(static_cast<int>(t)) - r - bw; // no room: left of the thumb
            boxW = bw;
            boxH = bh;
        }
        else if (style == S::LinearVertical || style == S::LinearBarVertical)
        {
            // The bubble is centred horizontally, above the thumb by its height plus the radius
            // plus 8, and clamped at the top. For t = 100, bh = 20 and r = 8, by is 64.
            bx = static_cast<float>(slider.getWidth() / 2) - bw / 2.0f;
            by = juce::jmax(0.0f, t - bh - r - 8.0f);
            boxW = bw;
            boxH = bh;
        }
        layout.textBoxBounds = {juce::roundToInt(bx), juce::roundToInt(by), juce::roundToInt(boxW),
                                juce::roundToInt(boxH)};
    }

    if (style == S::LinearVertical || style == S::LinearBarVertical)
    {
        // The track starts below the highest place the bubble can take.
        const int top = juce::jmin(layout.textBoxBounds.getHeight() + radius + 6,
                                   layout.sliderBounds.getHeight());
        layout.sliderBounds.removeFromTop(top);
    }
    return layout;
}

//==============================================================================
void LookAndFeel_Global::drawCornerResizer(juce::Graphics&, int, int, bool, bool)
{
    // Invisible, yet the corner still resizes the window.
}

int LookAndFeel_Global::getTabButtonOverlap(int)
{
    // Neighbouring tabs overlap by one pixel.
    return 1;
}

int LookAndFeel_Global::getTabButtonBestWidth(juce::TabBarButton& button, int)
{
    auto& bar = button.getTabbedButtonBar();
    // Each tab gets an equal share of the bar's width plus 2, so three tabs on a 300-pixel bar are
    // 102 each. The jmax guards against a bar with no tabs.
    return bar.getWidth() / juce::jmax(1, bar.getNumTabs()) + 2;
}

void LookAndFeel_Global::drawTabButton(juce::TabBarButton& button, juce::Graphics& g,
                                       bool isMouseOver, bool isMouseDown)
{
    const auto area = button.getActiveArea().toFloat();
    const bool front = button.getToggleState();

    // An outer shape is drawn, then an inner one inset by 2. The front tab is white in both, so it
    // is solid. Other tabs show a 2-pixel outline around the tabInner fill.
    g.setColour(front ? juce::Colour(colours::white)
                      : button.findColour(juce::TabbedButtonBar::tabOutlineColourId));
    fillTopRounded(g, area, 3.0f);
    g.setColour(juce::Colour(front ? colours::white : colours::tabInner));
    fillTopRounded(g,
                   {area.getX() + 2.0f, area.getY() + 2.0f,
                    juce::jmax(area.getWidth() - 4.0f, 0.0f),
                    juce::jmax(area.getHeight() - 4.0f, 0.0f)},
                   3.0f);

    // The text alpha is 0.3 when disabled, 1 under the mouse or pressed, and 0.8 otherwise. A text
    // colour the bar specifies, or one specified on this look and feel, replaces that colour
    // including its alpha.
    const float alpha = button.isEnabled() ? ((isMouseOver || isMouseDown) ? 1.0f : 0.8f) : 0.3f;
    auto colour = button.findColour(juce::TabbedButtonBar::tabTextColourId).withAlpha(alpha);
    if (auto* bar = button.findParentComponentOfClass<juce::TabbedButtonBar>())
    {
        const auto id = button.isFrontTab() ? juce::TabbedButtonBar::frontTextColourId
                                            : juce::TabbedButtonBar::tabTextColourId;
        if (bar->isColourSpecified(id))
            colour = bar->findColour(id);
        else if (isColourSpecified(id))
            colour = findColour(id);
    }

    const auto textArea = button.getTextArea().toFloat();
    // On vertical bars the width and height are swapped, so the layout runs along the tab before
    // it is rotated.
    float length = textArea.getWidth(), depth = textArea.getHeight();
    const auto orientation = button.getTabbedButtonBar().getOrientation();
    if (button.getTabbedButtonBar().isVertical())
        std::swap(length, depth);

    // 9-pixel bold text, underlined while the tab has keyboard focus.
    auto font = juce::Font(9.0f, juce::Font::bold);
    font.setUnderline(button.hasKeyboardFocus(false));
    juce::AttributedString text;
    text.setJustification(juce::Justification::centred);
    text.append(button.getButtonText().trim(), font, colour);
    juce::TextLayout layout;
    layout.createLayout(text, length);

    auto transform = juce::AffineTransform::translation(textArea.getX(), textArea.getY());
    // Left tabs rotate by −90° and anchor at the bottom left, so their text reads upward. Right
    // tabs rotate by +90° and anchor at the top right, so their text reads downward.
    if (orientation == juce::TabbedButtonBar::TabsAtLeft)
        transform = juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi)
                        .translated(textArea.getX(), textArea.getBottom());
    else if (orientation == juce::TabbedButtonBar::TabsAtRight)
        transform = juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi)
                        .translated(textArea.getRight(), textArea.getY());
    g.addTransform(transform);
    layout.draw(g, {length, depth});
}

void LookAndFeel_Global::drawTabbedButtonBarBackground(juce::TabbedButtonBar& bar,
                                                       juce::Graphics& g)
{
    // A 2-pixel white line centred one pixel above the bottom edge, across the whole bar.
    const auto bottom = static_cast<float>(bar.getHeight() - 1);
    g.setColour(juce::Colour(colours::white));
    g.drawLine(0.0f, bottom, static_cast<float>(bar.getWidth()), bottom, 2.0f);
}

void LookAndFeel_Global::drawCallOutBoxBackground(juce::CallOutBox&, juce::Graphics&,
                                                  const juce::Path&, juce::Image&)
{
    // The box's content draws its own background.
}

// With no border, the content fills the whole box.
int LookAndFeel_Global::getCallOutBoxBorderSize(const juce::CallOutBox&)
{
    return 0;
}

juce::Font LookAndFeel_Global::getCaptionFont()
{
    // 12-pixel bold text with extra kerning of 0.1 of the font height.
    auto font = juce::Font(12.0f, juce::Font::bold);
    font.setExtraKerningFactor(0.1f);
    return font;
}

} // namespace zv::xq
