#include "editor/controls/ParameterLabel.h"

#include "editor/controls/ValueTextEditor.h"
#include "editor/look/Palette.h"
#include "editor/shell/IMainComponent.h"

#include <algorithm>

namespace zv::xq
{
namespace
{
constexpr int popupEdgeGap = 2;
constexpr float dragPixels = 250.0f;
constexpr float fineFactor = 10.0f;
constexpr float wheelPerPixel = 0.002f;

// A notch of a classic wheel as JUCE reports it here. The label's wheel step is the one it takes
// for a notch of 10/256 (a tenth of the range for a delta of 0.05): a notch moves it by the same
// 7.8 % of its range on every platform, smooth wheels in proportion.
#if JUCE_MAC
constexpr float platformNotch = 10.0f / 256.0f;
#elif JUCE_WINDOWS
constexpr float platformNotch = 60.0f / 256.0f;
#else
constexpr float platformNotch = 50.0f / 256.0f;
#endif
constexpr float wheelScale = (10.0f / 256.0f) / platformNotch;
} // namespace

//==================================================================================================
ParameterLabel::Popup::Popup(juce::AudioParameterFloat* parameter) : slider(parameter)
{
    slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    slider.setSliderSnapsToMousePosition(true);
    // The popup hears the slider's exits, to go away once the mouse has left both.
    slider.addMouseListener(this, true);
    addAndMakeVisible(slider);
}

ParameterLabel::Popup::~Popup()
{
    slider.removeMouseListener(this);
}

void ParameterLabel::Popup::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    slider.setBounds(2 * h, 0, std::max(0, w - 4 * h), std::max(0, h));
}

void ParameterLabel::Popup::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.setColour(palette::colour(15));
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 4.0f);

    g.setColour(juce::Colours::white);
    g.setFont(12.0f);
    g.drawText(juce::String(slider.getMinimum()), 4, 4, 2 * h - 8, h - 8,
               juce::Justification::centred, true);
    g.drawText(juce::String(slider.getMaximum()), w - 2 * h + 4, 4, 2 * h - 8, h - 8,
               juce::Justification::centred, true);
}

void ParameterLabel::Popup::mouseExit(const juce::MouseEvent&)
{
    if (isMouseOverOrDragging(true))
        return;
    setVisible(false);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent(this);
}

//==================================================================================================
ParameterLabel::ParameterLabel(juce::AudioParameterFloat* parameterToShow)
    : juce::Label("none", {}), parameter(parameterToShow), popup(parameterToShow)
{
    if (parameter != nullptr)
    {
        setName(parameter->getName(20));
        setText(getName(), juce::dontSendNotification);
    }

    // A single click edits; leaving the editor commits what was typed.
    setEditable(true, false, false);
    setJustificationType(juce::Justification::centred);

    onEditorShow = [this] { editorShown(); };
    onEditorHide = [this] { editorHidden(); };

    if (parameter != nullptr)
    {
        attachment = std::make_unique<juce::ParameterAttachment>(
            *parameter,
            [this](float value)
            {
                if (value != lastShownValue)
                {
                    lastShownValue = value;
                    showValue(value);
                }
            },
            nullptr);
        attachment->sendInitialUpdate();
    }

    setSize(100, 20);
}

ParameterLabel::~ParameterLabel()
{
    if (auto* parent = popup.getParentComponent())
        parent->removeChildComponent(&popup);
    // A host must not be left with a gesture that never ends.
    if (parameter != nullptr && gestureOpen)
        parameter->endChangeGesture();
    attachment.reset();
}

float ParameterLabel::linearPosition(float plainValue) const
{
    const juce::NormalisableRange<float> range = parameter->getNormalisableRange();
    return (plainValue - range.start) / (std::max(range.end, range.start) - range.start);
}

void ParameterLabel::setSuffix(const juce::String& newSuffix)
{
    suffix = newSuffix;
    popup.slider.setTextValueSuffix(newSuffix);
    showValue(lastShownValue);
}

void ParameterLabel::setDecimalPlaces(int newDecimalPlaces)
{
    decimalPlaces = newDecimalPlaces;
    showValue(lastShownValue);
}

void ParameterLabel::showValue(float plainValue)
{
    const juce::String number = decimalPlaces != 0
                                    ? juce::String(static_cast<double>(plainValue), decimalPlaces)
                                    : juce::String(static_cast<int>(plainValue));
    const juce::String text = number + suffix;
    if (text == getText())
    {
        shownText = text;
        return;
    }

    // Setting the text closes an open editor, which is opened again on the new text. That is no
    // new edit: the label's gesture stays open across it, so that a host sees no end and begin
    // for every step of the popup's slider.
    const bool wasEditing = isBeingEdited();
    const juce::ScopedValueSetter<bool> reopen(reopeningEditor, wasEditing);
    // Closing the editor here reads the old text, which must still count as shown.
    setText(text, juce::sendNotificationAsync);
    shownText = text;
    if (wasEditing)
        showEditor();
}

float ParameterLabel::dragSensitivity(const juce::ModifierKeys& modifiers)
{
    // The command modifier is Ctrl on Linux and Windows.
    if (modifiers.isCommandDown())
    {
        setMouseCursor(juce::MouseCursor::NoCursor);
        return dragPixels * fineFactor;
    }
    setMouseCursor(juce::MouseCursor::ParentCursor);
    return dragPixels;
}

void ParameterLabel::setFromPosition(float position)
{
    if (parameter == nullptr)
    {
        popup.slider.setValue(static_cast<float>(popup.slider.proportionOfLengthToValue(position)),
                              juce::sendNotificationAsync);
        return;
    }

    if (!gestureOpen)
    {
        gestureOpen = true;
        parameter->beginChangeGesture();
    }

    const juce::NormalisableRange<float> range = parameter->getNormalisableRange();
    const float plain = range.start + position * (std::max(range.end, range.start) - range.start);
    const float normalised = range.convertTo0to1(range.snapToLegalValue(plain));
    if (normalised != static_cast<juce::AudioProcessorParameter*>(parameter)->getValue())
        parameter->setValueNotifyingHost(normalised);
}

void ParameterLabel::mouseDown(const juce::MouseEvent&)
{
    if (!isEnabled())
        return;

    if (parameter != nullptr)
        dragStartPosition = linearPosition(parameter->get());
    else
        dragStartPosition =
            static_cast<float>(popup.slider.valueToProportionOfLength(popup.slider.getValue()));
}

void ParameterLabel::mouseDrag(const juce::MouseEvent& e)
{
    // The label also hears its text editor, whose drags select text.
    if (!isEnabled() || e.eventComponent != this)
        return;

    const float position =
        juce::jlimit(0.0f, 1.0f,
                     dragStartPosition - static_cast<float>(e.getDistanceFromDragStartY()) /
                                             dragSensitivity(e.mods));
    setFromPosition(position);
}

void ParameterLabel::mouseUp(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;

    if (e.mouseWasDraggedSinceMouseDown())
    {
        if (parameter != nullptr && gestureOpen)
        {
            gestureOpen = false;
            parameter->endChangeGesture();
        }
    }
    else
    {
        showEditor();
    }
    juce::Label::mouseUp(e);
}

void ParameterLabel::mouseExit(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::ParentCursor);
    wheelPosition.reset();
    // Wheel steps and a drag are one gesture until the mouse leaves the label.
    if (gestureOpen && !isMouseOverOrDragging(false))
    {
        gestureOpen = false;
        if (parameter != nullptr)
            parameter->endChangeGesture();
    }
}

void ParameterLabel::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Wheel events over the open text editor reach the label once, passed up by the editor.
    if (parameter == nullptr || e.eventComponent != this)
        return;

    // Up raises the value, as on a slider; a reversed (natural) wheel reports up as negative.
    const float upwards = (wheel.isReversed ? -wheel.deltaY : wheel.deltaY) * wheelScale;
    const float unitsPerRange = dragSensitivity(e.mods) * wheelPerPixel;

    // Steps finer than the parameter's interval (Ctrl, a smooth wheel) add up from where the last
    // step left off, as long as the parameter still holds what that step set.
    const float value = parameter->get();
    const float from = wheelPosition.has_value() && value == valueAfterWheel
                           ? *wheelPosition
                           : linearPosition(value);
    const float position = juce::jlimit(0.0f, 1.0f, from + upwards / unitsPerRange);
    setFromPosition(position);
    wheelPosition = position;
    valueAfterWheel = parameter->get();
}

void ParameterLabel::paint(juce::Graphics& g)
{
    if (parameter == nullptr)
    {
        const auto value = static_cast<float>(popup.slider.getValue());
        if (value != lastShownValue)
        {
            lastShownValue = value;
            showValue(value);
        }
    }
    juce::Label::paint(g);
}

juce::TextEditor* ParameterLabel::createEditorComponent()
{
    auto* editor = new ValueTextEditor(getName(), &popup.slider);
    copyAllExplicitColoursTo(*editor);
    setName(popup.slider.getName());
    editor->setName(popup.slider.getName());
    editor->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor->setJustification(getJustificationType());
    editor->setBorder({});
    editor->setIndents(0, 0);
    // Typed text looks like the shown text.
    editor->setFont(getFont());
    // The label hears the editor's exits, which end the label's gesture.
    editor->addMouseListener(this, true);
    return editor;
}

void ParameterLabel::valueChanged(juce::Value&)
{
    // The text the label showed never reaches the parameter; only text that was committed from
    // the editor without passing through the editor-hidden handler still counts as typed.
    if (parameter != nullptr && !isBeingEdited() && getText() != shownText)
        applyTypedText(getText());
}

void ParameterLabel::editorShown()
{
    popup.setVisible(true);

    if (parameter != nullptr && !gestureOpen && !reopeningEditor)
    {
        gestureOpen = true;
        parameter->beginChangeGesture();
    }

    auto* main = findParentComponentOfClass<IMainComponent>();
    if (main != nullptr && popup.getParentComponent() == nullptr)
        main->addChildComponent(popup);

    if (auto* editor = getCurrentTextEditor())
    {
        editor->setJustification(juce::Justification::centred);
        editor->setColour(juce::TextEditor::textColourId, juce::Colours::white);
        editor->applyColourToAllText(juce::Colours::white);
    }

    if (main == nullptr)
        return;

    const juce::Point<int> position = main->getLocalPoint(this, juce::Point<int>());
    const int mainWidth = main->getWidth();
    const int mainHeight = main->getHeight();
    int x = std::max(popupEdgeGap, position.x + getWidth() / 2 - Popup::width / 2);
    if (x + Popup::width > mainWidth - popupEdgeGap)
        x = mainWidth - popupEdgeGap - Popup::width;
    // Below the label when there is room, otherwise wholly above it.
    const int below = position.y + getHeight();
    const int y =
        below + Popup::height <= mainHeight - popupEdgeGap ? below : position.y - Popup::height;
    popup.setBounds(x, y, Popup::width, Popup::height);

    popup.toFront(false);
    popup.setAlwaysOnTop(true);
}

void ParameterLabel::editorHidden()
{
    if (!popup.isMouseOver(true))
        if (auto* parent = popup.getParentComponent())
            parent->removeChildComponent(&popup);

    if (parameter == nullptr)
        return;

    if (gestureOpen && !reopeningEditor)
    {
        gestureOpen = false;
        parameter->endChangeGesture();
    }

    // After Return or the loss of focus the label holds the typed text; after Escape, or when a
    // new value closed the editor, it still holds the shown text.
    const juce::String text = getText();
    if (text != shownText)
        applyTypedText(text);
}

void ParameterLabel::applyTypedText(const juce::String& text)
{
    const juce::NormalisableRange<float> range = parameter->getNormalisableRange();
    if (auto typed =
            ValueTextEditor::readTypedNumber(text, suffix, ValueTextEditor::minusInfinityOf(range)))
    {
        float v = *typed;
        // A range wholly at or below zero reads an unsigned entry as negative.
        if (v > 0.0f && std::max(range.start, range.end) <= 0.0f)
            v = -v;

        const float normalised = range.convertTo0to1(range.snapToLegalValue(v));
        if (normalised != static_cast<juce::AudioProcessorParameter*>(parameter)->getValue())
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost(normalised);
            parameter->endChangeGesture();
        }
    }
    showValue(parameter->get());
}

} // namespace zv::xq
