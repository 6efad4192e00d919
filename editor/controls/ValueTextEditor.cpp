#include "editor/controls/ValueTextEditor.h"

#include "core/PlainDecimal.h"
#include "editor/controls/ParameterSlider.h"

#include <cmath>

namespace zv::xq
{

ValueTextEditor::ValueTextEditor(const juce::String& componentName, juce::Slider* sliderToEdit)
    : juce::TextEditor(componentName), slider(sliderToEdit)
{
}

bool ValueTextEditor::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code != juce::KeyPress::upKey && code != juce::KeyPress::downKey)
        return juce::TextEditor::keyPressed(key);

    // The change below can close and delete this editor: only what is taken here is used after it.
    juce::Slider* const target = slider;
    auto* const sliderWithParameter = dynamic_cast<ParameterSlider*>(target);
    juce::AudioParameterFloat* const parameter =
        sliderWithParameter != nullptr ? sliderWithParameter->parameter : nullptr;
    juce::Component::SafePointer<juce::Label> label(
        dynamic_cast<juce::Label*>(getParentComponent()));
    const float direction = code == juce::KeyPress::upKey ? 1.0f : -1.0f;

    if (parameter != nullptr)
    {
        const float v = parameter->get() + direction * parameter->getNormalisableRange().interval;
        const float n = parameter->convertTo0to1(v);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(n);
        parameter->endChangeGesture();
    }
    else if (target != nullptr)
    {
        target->setValue(static_cast<float>(target->getValue() + direction),
                         juce::sendNotificationAsync);
    }

    if (label != nullptr)
        label->showEditor();
    else if (parameter != nullptr && target != nullptr)
        setText(target->getTextFromValue(parameter->get()), false);

    // Not used up: the parents may still see the arrow.
    return false;
}

// A label opens its editor on the first click of a double-click; the second lands here, and JUCE's
// text editor would select the one word under it ("8" of "-16.8 dB"), so that typing a value mixed
// it into the old one. That press leaves the whole value selected, as the single click did.
void ValueTextEditor::mouseDown(const juce::MouseEvent& e)
{
    pressFinishesOpeningClick = !pressedBefore && e.getNumberOfClicks() > 1;
    pressedBefore = true;
    if (pressFinishesOpeningClick)
        selectAll();
    else
        juce::TextEditor::mouseDown(e);
}

void ValueTextEditor::mouseDrag(const juce::MouseEvent& e)
{
    if (!pressFinishesOpeningClick)
        juce::TextEditor::mouseDrag(e);
}

void ValueTextEditor::mouseUp(const juce::MouseEvent& e)
{
    if (!pressFinishesOpeningClick)
        juce::TextEditor::mouseUp(e);
}

void ValueTextEditor::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (!pressFinishesOpeningClick)
        juce::TextEditor::mouseDoubleClick(e);
}

std::optional<float> ValueTextEditor::readTypedNumber(const juce::String& text,
                                                      const juce::String& suffix,
                                                      std::optional<float> minusInfinity)
{
    juce::String t = text.trim();
    const juce::String unit = suffix.trim();
    if (unit.isNotEmpty() && t.endsWithIgnoreCase(unit))
        t = t.dropLastCharacters(unit.length()).trimEnd();

    if (t.equalsIgnoreCase("-inf"))
        return minusInfinity;

    t = t.replaceCharacter(',', '.');
    if (!isPlainDecimal(t))
        return std::nullopt;

    const float value = static_cast<float>(t.getDoubleValue());
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<float> ValueTextEditor::minusInfinityOf(const juce::NormalisableRange<float>& range)
{
    if (range.start <= silenceDecibels)
        return range.start;
    return std::nullopt;
}

} // namespace zv::xq
