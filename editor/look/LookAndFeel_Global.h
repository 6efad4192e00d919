// The framework's look and feel: colours, the default typeface, the embedded images and the
// drawing of the editor's controls.
#pragma once

#include "editor/look/Palette.h"
#include "editor/look/Typefaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zv::xq
{

class LookAndFeel_Global : public juce::LookAndFeel_V4, public juce::DeletedAtShutdown
{
public:
    static constexpr int accentColourId = zv::xq::accentColourId;
    static constexpr int accentEndColourId = zv::xq::accentEndColourId;
    static constexpr int outlineColourId = zv::xq::outlineColourId;
    static constexpr int panelBackgroundColourId = zv::xq::panelBackgroundColourId;

    LookAndFeel_Global();
    ~LookAndFeel_Global() override;

    const Typefaces& getTypefaces() const { return *typefaces; }

    // Buttons and toggles
    juce::Path getTickShape(float height) override;
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool isMouseOver, bool isButtonDown) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool isMouseOver,
                        bool isButtonDown) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool isHighlighted,
                          bool isDown) override;
    void drawTickBox(juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                     bool ticked, bool isEnabled, bool isMouseOver, bool isButtonDown) override;
    void drawDrawableButton(juce::Graphics&, juce::DrawableButton&, bool isMouseOver,
                            bool isButtonDown) override;

    // Menus, combo boxes and labels
    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator,
                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                           const juce::String& text, const juce::String& shortcutKeyText,
                           const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                   int standardMenuItemHeight, int& idealWidth,
                                   int& idealHeight) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    void drawLabel(juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont(juce::Label&) override;

    // Sliders
    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                          juce::Slider&) override;
    void drawLinearSliderBackground(juce::Graphics&, int x, int y, int width, int height,
                                    float sliderPos, float minSliderPos, float maxSliderPos,
                                    juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb(juce::Graphics&, int x, int y, int width, int height,
                               float sliderPos, float minSliderPos, float maxSliderPos,
                               juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius(juce::Slider&) override;
    juce::Label* createSliderTextBox(juce::Slider&) override;
    juce::Font getSliderPopupFont(juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout(juce::Slider&) override;

    // JUCE's own windows: the audio settings' input meter and alert boxes
    void drawLevelMeter(juce::Graphics&, int width, int height, float level) override;
    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                      juce::TextLayout&) override;

    // The window's corner, tabs and call-outs
    void drawCornerResizer(juce::Graphics&, int w, int h, bool isMouseOver,
                           bool isMouseDragging) override;
    int getTabButtonOverlap(int tabDepth) override;
    int getTabButtonBestWidth(juce::TabBarButton&, int tabDepth) override;
    void drawTabButton(juce::TabBarButton&, juce::Graphics&, bool isMouseOver,
                       bool isMouseDown) override;
    void drawTabbedButtonBarBackground(juce::TabbedButtonBar&, juce::Graphics&) override;
    void drawCallOutBoxBackground(juce::CallOutBox&, juce::Graphics&, const juce::Path&,
                                  juce::Image& cachedImage) override;
    int getCallOutBoxBorderSize(const juce::CallOutBox&) override;

    virtual juce::Font getCaptionFont();

    // A text button's text on one line in `colour`, cut with an ellipsis when too long.
    void drawOneLineButtonText(juce::Graphics&, juce::TextButton&, juce::Colour colour);
    // One slider thumb: a white disc with the thumb gradient inside, top-left at (x, y).
    void drawSliderThumbDisc(juce::Graphics&, juce::Slider&, float x, float y, float d);
    // The value bubble behind a slider's text box, its arrow towards tip.
    void drawValueBubble(juce::Graphics&, juce::Rectangle<float> body, juce::Point<float> tip);

    // The thumb colour: the look and feel's own, whatever the slider says.
    juce::Colour getThumbColour() const;
    // The thumb colour half-way towards a brightened yellow.
    juce::Colour getThumbHighlightColour() const;

private:
    // First member: taken before the images are loaded, dropped after they are released.
    juce::SharedResourcePointer<Typefaces> typefaces;

public:
    juce::Image valueTagImage;
    juce::Image bubbleImage;
    juce::Image tickBoxImage;
    juce::Image tickedBoxImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LookAndFeel_Global)
};

} // namespace zv::xq
