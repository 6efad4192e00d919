// The value box of a slider: shows "-Inf dB" for a level at silence, ignores the wheel, takes a
// typed comma as the decimal point and leaves the value alone when the typed text is no number.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zv::xq
{

class ValueBoxLabel : public juce::Label
{
public:
    // The slider owns its value box and outlives it.
    explicit ValueBoxLabel(juce::Slider& slider);

    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;

    juce::Slider& slider;

protected:
    juce::TextEditor* createEditorComponent() override;
    void editorAboutToBeHidden(juce::TextEditor* editor) override;
    // Return and the loss of focus commit here.
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;

private:
    // Leaves in the editor only what may become the value: the number read strictly from the
    // typed text, or the shown text when nothing was typed or it is no number.
    void checkTypedText(juce::TextEditor& editor);
    void correctComma();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ValueBoxLabel)
};

} // namespace zv::xq
