// The slider of one float parameter: vertical or horizontal by its shape, a drag sensitivity from
// its own size (ten times finer with the command key, which is Ctrl on Linux and Windows), a
// five times finer wheel with that key, and for the two-value style thumbs that drag together.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv::xq
{

class ParameterSlider : public juce::Slider, public juce::Value::Listener
{
public:
    // parameter may be null: an unbound slider named "none".
    explicit ParameterSlider(juce::AudioParameterFloat* parameter);
    ~ParameterSlider() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // JUCE's own limit between a click and a drag, in pixels from the press.
    static constexpr int clickDistance = 4;
    static bool movedSincePress(const juce::MouseEvent& e);
    // Asked at each press: true keeps the slider still until the pointer has moved a click's
    // distance, so that a still press (and a double-click) can mean something else to whoever
    // listens to it. The drag then counts from the press.
    std::function<bool(const juce::MouseEvent&)> waitsForMovement;

    using juce::Slider::valueChanged;
    // The thumbs of a two-value slider, mirrored into their parameters.
    void valueChanged(juce::Value& value) override;

private:
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

public:
    juce::AudioParameterFloat* parameter; // not owned; the processor outlives the slider
    juce::AudioParameterFloat* minParameter = nullptr;
    juce::AudioParameterFloat* maxParameter = nullptr;

private:
    void press(const juce::MouseEvent& e);
    void updateDragSensitivity(const juce::MouseEvent& e);
    juce::MouseEvent withTravelSoFar(const juce::MouseEvent& e);

    bool rangeDragActive = false;
    float minAtDragStart = 0.0f;
    float maxAtDragStart = 0.0f;
    // The drag so far, in lengths of the range, each movement at the sensitivity it was made with.
    juce::Point<float> dragStart, lastDragPosition, dragTravel;
    // A press kept back until the pointer moves.
    std::optional<juce::MouseEvent> heldPress;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ParameterSlider)
};

} // namespace zv::xq
