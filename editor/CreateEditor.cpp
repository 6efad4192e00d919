// The processor's editor: the framework's shell around Corvane's main component, with the
// product's colours over the look and feel the shell has just installed.
#include "core/CorvaneProcessor.h"
#include "editor/corvane/CorvaneEditor.h"
#include "editor/look/LookAndFeel_Global.h"
#include "editor/look/Palette.h"
#include "editor/shell/PluginEditor.h"
#include "editor/shell/StandaloneNotice.h"

namespace zv::xq::corvane::v1
{

juce::AudioProcessorEditor* CorvaneProcessor::createEditor()
{
    auto* editor = new zv::xq::PluginEditor(*this);

    // The colours go on this editor's own look and feel (also the desktop's default now) before
    // the product editor is built, so that what it colours at construction, such as linked
    // columns, is in the product's colours from the first paint.
    auto& lookAndFeel = editor->getLookAndFeel();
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

    editor->setMainComponent(new CorvaneEditor(*this));

    if (wrapperType == wrapperType_Standalone)
        StandaloneNotice::restyleAround(*editor);
    return editor;
}

bool CorvaneProcessor::hasEditor() const
{
    return true;
}

} // namespace zv::xq::corvane::v1
