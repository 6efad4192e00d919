#include "editor/look/LookAndFeel_Global.h"

#include "BinaryData.h"

namespace zv::xq
{

namespace
{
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
    setDefaultSansSerifTypeface(typefaces->sansBold);

    using juce::Colour;
    // Order matters for the text buttons' "on" colour, which copies the accent as it stands.
    setColour(accentColourId, palette::colour(2));
    setColour(accentEndColourId, Colour(colours::accentEnd));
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
    setColour(juce::TabbedButtonBar::tabTextColourId, Colour(colours::tabText));
    setColour(juce::TabbedButtonBar::frontTextColourId, Colour(colours::tabFrontText));
    setColour(juce::TabbedButtonBar::tabOutlineColourId, Colour(colours::tabOutline));
    setColour(juce::TabbedButtonBar::frontOutlineColourId, Colour(colours::white));
    setColour(juce::PopupMenu::backgroundColourId, palette::colour(13));
    setColour(juce::PopupMenu::textColourId, Colour(colours::white));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, palette::colour(14));
    setColour(juce::PopupMenu::highlightedTextColourId, Colour(colours::menuHighlightedText));
    setColour(juce::Slider::trackColourId, palette::colour(19).withAlpha(static_cast<juce::uint8>(0x33)));
    setColour(juce::Slider::thumbColourId, Colour(colours::white));
    setColour(juce::Slider::textBoxBackgroundColourId, palette::colour(9));
    setColour(juce::Slider::textBoxOutlineColourId, Colour(colours::transparentWhite));
    setColour(juce::Slider::textBoxTextColourId, Colour(colours::lightText));
    setColour(juce::Slider::textBoxHighlightColourId, Colour(colours::slateGrey));
    setColour(juce::CaretComponent::caretColourId, Colour(colours::slateGrey));
    setColour(juce::TextButton::buttonColourId, Colour(colours::transparentBlack));
    setColour(juce::TextButton::buttonOnColourId, Colour(colours::transparentBlack));
    setColour(juce::TextButton::textColourOffId, Colour(colours::dimmedWhite));
    setColour(juce::TextButton::textColourOnId, findColour(accentColourId));
    setColour(juce::TextEditor::backgroundColourId, palette::colour(9));
    setColour(juce::TextEditor::textColourId, Colour(colours::white));
    setColour(juce::HyperlinkButton::textColourId, Colour(colours::white));
}

LookAndFeel_Global::~LookAndFeel_Global() = default;

} // namespace zv::xq
