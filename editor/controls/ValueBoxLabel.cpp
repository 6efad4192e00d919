#include "editor/controls/ValueBoxLabel.h"

#include "editor/controls/ParameterSlider.h"
#include "editor/controls/ValueTextEditor.h"

namespace zv::xq
{
namespace
{
juce::NormalisableRange<float> rangeOf(juce::Slider& slider)
{
    if (auto* withParameter = dynamic_cast<ParameterSlider*>(&slider))
        if (withParameter->parameter != nullptr)
            return withParameter->parameter->getNormalisableRange();
    return {static_cast<float>(slider.getMinimum()), static_cast<float>(slider.getMaximum())};
}
} // namespace

ValueBoxLabel::ValueBoxLabel(juce::Slider& sliderToShow) : juce::Label({}, {}), slider(sliderToShow)
{
    const auto style = slider.getSliderStyle();
    if (style != juce::Slider::TwoValueHorizontal && style != juce::Slider::TwoValueVertical &&
        slider.getValue() == 0.0)
        slider.setNumDecimalPlacesToDisplay(1);

    onEditorHide = [this] { correctComma(); };
    setJustificationType(juce::Justification::centred);
    setKeyboardType(juce::TextInputTarget::decimalKeyboard);
}

void ValueBoxLabel::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    // Swallowed: the wheel over the value box moves nothing, not even the slider behind it.
}

void ValueBoxLabel::paint(juce::Graphics& g)
{
    // The slider writes its number again on every change; silence is shown as such.
    if (slider.getTextValueSuffix().containsIgnoreCase("dB") &&
        slider.getValue() <= static_cast<double>(ValueTextEditor::silenceDecibels) &&
        getText() != "-Inf dB")
        setText("-Inf dB", juce::dontSendNotification);

    juce::Label::paint(g);
}

juce::TextEditor* ValueBoxLabel::createEditorComponent()
{
    auto* editor = new ValueTextEditor(getName(), &slider);
    copyAllExplicitColoursTo(*editor);
    setName(slider.getName());
    editor->setName(slider.getName());
    editor->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor->setJustification(getJustificationType());
    editor->setBorder({});
    editor->setIndents(0, 0);
    // Typed text looks like the shown text.
    editor->setFont(getFont());
    return editor;
}

// Runs for every way the editor closes, before the label takes the editor's text: JUCE's slider,
// for one, closes its value box with hideEditor(false) before it takes a wheel step, and the label
// then takes the text as it stands.
void ValueBoxLabel::editorAboutToBeHidden(juce::TextEditor* editor)
{
    if (editor != nullptr)
        checkTypedText(*editor);
    if (onEditorHide != nullptr)
        onEditorHide();
}

void ValueBoxLabel::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    checkTypedText(editor);
    juce::Label::textEditorReturnKeyPressed(editor);
}

void ValueBoxLabel::checkTypedText(juce::TextEditor& editor)
{
    // Text the user did not change is no entry: the shown, rounded number must not become the
    // value.
    if (editor.getText() == getText())
        return;

    const auto typed =
        ValueTextEditor::readTypedNumber(editor.getText(), slider.getTextValueSuffix(),
                                         ValueTextEditor::minusInfinityOf(rangeOf(slider)));
    // The slider reads back exactly the number that was checked here, or nothing new.
    editor.setText(typed.has_value() ? juce::String(*typed) : getText(), false);
}

void ValueBoxLabel::correctComma()
{
    const juce::String text = getText();
    if (text.containsChar(','))
        setText(text.replaceCharacter(',', '.'), juce::sendNotification);
}

} // namespace zv::xq
