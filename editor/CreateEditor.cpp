// The processor's editor: the framework's shell around Corvane's main component, with the
// product's colours over the look and feel the shell has just installed.
#include "core/CorvaneProcessor.h"
#include "editor/corvane/CorvaneEditor.h"
#include "editor/look/LookAndFeel_Global.h"
#include "editor/look/Palette.h"
#include "editor/shell/PluginEditor.h"

namespace zv::xq::corvane::v1
{

juce::AudioProcessorEditor* CorvaneProcessor::createEditor()
{
    auto* editor = new zv::xq::PluginEditor(*this);
    editor->setMainComponent(new CorvaneEditor(*this));

    // The default look and feel is the one this editor has just installed.
    auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    lookAndFeel.setColour(juce::Slider::thumbColourId, juce::Colour(colours::productAccent));
    lookAndFeel.setColour(LookAndFeel_Global::accentColourId, juce::Colour(colours::productAccent));
    lookAndFeel.setColour(LookAndFeel_Global::accentEndColourId,
                          juce::Colour(colours::productAccentEnd));
    lookAndFeel.setColour(LookAndFeel_Global::outlineColourId, juce::Colours::transparentBlack);
    lookAndFeel.setColour(juce::TextButton::textColourOnId, juce::Colour(colours::productAccent));
    lookAndFeel.setColour(juce::TextButton::textColourOffId, juce::Colour(colours::dimmedWhite));
    lookAndFeel.setColour(juce::DrawableButton::backgroundColourId,
                          juce::Colours::transparentBlack);
    lookAndFeel.setColour(juce::DrawableButton::backgroundOnColourId,
                          juce::Colours::transparentBlack);
    lookAndFeel.setColour(juce::Label::backgroundColourId, palette::colour(22));
    return editor;
}

bool CorvaneProcessor::hasEditor() const
{
    return true;
}

} // namespace zv::xq::corvane::v1
