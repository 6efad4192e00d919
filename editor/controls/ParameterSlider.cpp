#include "editor/controls/ParameterSlider.h"

#include <algorithm>
#include <cmath>

namespace zv::xq
{

ParameterSlider::ParameterSlider(juce::AudioParameterFloat* parameterToControl)
    : juce::Slider("none"), parameter(parameterToControl)
{
    if (parameter != nullptr)
    {
        setName(parameter->getName(20));

        const juce::NormalisableRange<float> range = parameter->getNormalisableRange();
        setRange(range.start, range.end, range.interval);
        setSkewFactor(range.skew, false);
        setValue(parameter->get(), juce::sendNotificationAsync);

        // Installs the parameter's own range and text conversions and its default for a
        // double-click; drags become change gestures.
        attachment = std::make_unique<juce::SliderParameterAttachment>(*parameter, *this, nullptr);
    }

    onValueChange = [this]
    {
        // The look and feel may place the value box by the thumb.
        if (getSliderStyle() == juce::Slider::LinearVertical)
            resized();
    };

    getMinValueObject().addListener(this);
    getMaxValueObject().addListener(this);

    // JUCE would turn a drag with Ctrl, Alt or Cmd into a velocity drag, which ignores a slow hand
    // and does not use the sensitivity: fine mode is the sensitivity's alone.
    setVelocityModeParameters(getVelocitySensitivity(), getVelocityThreshold(), getVelocityOffset(),
                              false);

    setNumDecimalPlacesToDisplay(1);
    setSize(100, 20);
}

ParameterSlider::~ParameterSlider()
{
    getMinValueObject().removeListener(this);
    getMaxValueObject().removeListener(this);
    attachment.reset();
}

void ParameterSlider::updateDragSensitivity(const juce::MouseEvent& e)
{
    // The look and feel's thumb radius: the track is shorter than the slider by it.
    const auto halfHeight = static_cast<float>(getHeight() / 2);
    const float thumbRadius = std::max(6.0f, std::min(1.0f, halfHeight / 24.0f) * 8.0f);
    const int extent = std::max(getWidth(), getHeight() - static_cast<int>(thumbRadius));

    if (e.mods.isCommandDown())
    {
        setMouseDragSensitivity(static_cast<int>(static_cast<float>(extent) * 10.0f));
        setMouseCursor(juce::MouseCursor::NoCursor);
    }
    else
    {
        setMouseDragSensitivity(extent);
        setMouseCursor(juce::MouseCursor::ParentCursor);
    }
}

void ParameterSlider::mouseEnter(const juce::MouseEvent&)
{
    // A cursor hidden by a fine drag or wheel step comes back.
    setMouseCursor(juce::MouseCursor::ParentCursor);
}

bool ParameterSlider::movedSincePress(const juce::MouseEvent& e)
{
    // By distance alone: JUCE's mouseWasDraggedSinceMouseDown is also true once a still press has
    // been held for its long-press time.
    return e.getDistanceFromDragStart() >= clickDistance;
}

void ParameterSlider::mouseDown(const juce::MouseEvent& e)
{
    dragStart = lastDragPosition = e.position;
    dragTravel = {};
    heldPress.reset();
    if (waitsForMovement && waitsForMovement(e))
    {
        heldPress.emplace(e);
        return;
    }
    press(e);
}

void ParameterSlider::press(const juce::MouseEvent& e)
{
    if (getSliderStyle() == juce::Slider::TwoValueHorizontal)
    {
        const auto width = static_cast<float>(getWidth());
        const float x = static_cast<float>(e.x) / width;
        const auto minPos = static_cast<float>(valueToProportionOfLength(getMinValue()));
        const auto maxPos = static_cast<float>(valueToProportionOfLength(getMaxValue()));
        const float margin = 7.0f / width;

        if (minParameter != nullptr)
            minParameter->beginChangeGesture();
        if (maxParameter != nullptr)
            maxParameter->beginChangeGesture();

        if (x > minPos + margin && x < maxPos - margin)
        {
            rangeDragActive = true;
            minAtDragStart = static_cast<float>(getMinValue());
            maxAtDragStart = static_cast<float>(getMaxValue());
            return;
        }
    }

    updateDragSensitivity(e);
    juce::Slider::mouseDown(e);
}

void ParameterSlider::mouseDrag(const juce::MouseEvent& e)
{
    if (heldPress)
    {
        if (!movedSincePress(e))
            return;
        const auto pressed = *heldPress;
        heldPress.reset();
        press(pressed);
    }

    if (rangeDragActive)
    {
        const float d = juce::jlimit(-1.0f, 1.0f,
                                     static_cast<float>(e.getDistanceFromDragStartX()) /
                                         static_cast<float>(getWidth()));
        const double v = proportionOfLengthToValue(std::abs(d));
        const double sign = d > 0.0f ? 1.0 : -1.0;
        setMinValue(minAtDragStart + sign * v, juce::sendNotificationAsync, false);
        setMaxValue(maxAtDragStart + sign * v, juce::sendNotificationAsync, false);
    }

    updateDragSensitivity(e);
    if (isEnabled())
        juce::Slider::mouseDrag(getSliderSnapsToMousePosition() ? e : withTravelSoFar(e));
}

// JUCE measures a drag from the press at the sensitivity of the moment: Ctrl pressed or let go in
// mid-drag would rescale the whole way and make the value jump. Each movement counts at the
// sensitivity it was made with; JUCE gets the pointer position that gives that travel.
juce::MouseEvent ParameterSlider::withTravelSoFar(const juce::MouseEvent& e)
{
    const auto pixelsPerRange = static_cast<float>(getMouseDragSensitivity());
    dragTravel += (e.position - lastDragPosition) / pixelsPerRange;
    lastDragPosition = e.position;
    return e.withNewPosition(dragStart + dragTravel * pixelsPerRange);
}

void ParameterSlider::mouseUp(const juce::MouseEvent& e)
{
    // A still press never reached the slider: nothing of it to end.
    if (heldPress)
    {
        heldPress.reset();
        return;
    }
    if (getSliderStyle() == juce::Slider::TwoValueHorizontal)
    {
        if (minParameter != nullptr)
            minParameter->endChangeGesture();
        if (maxParameter != nullptr)
            maxParameter->endChangeGesture();
    }
    rangeDragActive = false;
    juce::Slider::mouseUp(e);
}

void ParameterSlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    // Its second press was kept back too: it is two still presses, not a return to the default.
    if (waitsForMovement && waitsForMovement(e))
        return;
    juce::Slider::mouseDoubleClick(e);
}

void ParameterSlider::mouseWheelMove(const juce::MouseEvent& e,
                                     const juce::MouseWheelDetails& wheel)
{
    juce::MouseWheelDetails details = wheel;
    if (e.mods.isCommandDown())
    {
        details.deltaY /= 5.0f;
        setMouseCursor(juce::MouseCursor::NoCursor);
    }
    else
    {
        setMouseCursor(juce::MouseCursor::ParentCursor);
    }
    juce::Slider::mouseWheelMove(e, details);
}

void ParameterSlider::paint(juce::Graphics& g)
{
    juce::Slider::paint(g);
}

void ParameterSlider::resized()
{
    const auto style = getSliderStyle();
    if (getHeight() > getWidth() && style == juce::Slider::LinearHorizontal)
        setSliderStyle(juce::Slider::LinearVertical);
    else if (getHeight() <= getWidth() && style == juce::Slider::LinearVertical)
        setSliderStyle(juce::Slider::LinearHorizontal);

    juce::Slider::resized();
}

void ParameterSlider::valueChanged(juce::Value& value)
{
    juce::AudioParameterFloat* target = nullptr;
    if (value.refersToSameSourceAs(getMinValueObject()))
        target = minParameter;
    else if (value.refersToSameSourceAs(getMaxValueObject()))
        target = maxParameter;

    if (target == nullptr)
        return;

    const auto p =
        static_cast<float>(valueToProportionOfLength(static_cast<double>(value.getValue())));
    if (static_cast<juce::AudioProcessorParameter*>(target)->getValue() != p)
        target->setValueNotifyingHost(p);
}

} // namespace zv::xq
