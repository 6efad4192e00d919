// The value label of one float parameter: a number with a fixed count of decimals and a unit,
// changed by a vertical drag, the wheel (both in the linear position of the plain value, ten times
// finer with the command key) or a typed number, with a slider popup while the text is edited.
// It sets its parameter only from what the user does, never from the text it shows.
#pragma once

#include "editor/controls/ParameterSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace zv::xq
{

class ParameterLabel : public juce::Label
{
public:
    // A small horizontal slider between the two range ends, floating by the label while its text
    // is edited.
    class Popup : public juce::Component
    {
    public:
        static constexpr int width = 300;
        static constexpr int height = 25;

        explicit Popup(juce::AudioParameterFloat* parameter);
        ~Popup() override;

        void mouseExit(const juce::MouseEvent& e) override;
        void paint(juce::Graphics& g) override;
        void resized() override;

        ParameterSlider slider;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Popup)
    };

    // parameter may be null: the label then shows and moves its popup's unbound slider.
    explicit ParameterLabel(juce::AudioParameterFloat* parameter);
    ~ParameterLabel() override;

    void setSuffix(const juce::String& newSuffix);
    void setDecimalPlaces(int newDecimalPlaces);
    // Shows a plain value; never changes the parameter.
    void showValue(float plainValue);
    // Sets the parameter from a linear position 0..1 of its plain value, inside the label's
    // gesture.
    void setFromPosition(float position);
    // Pixels for the whole range; hides the cursor in fine mode.
    float dragSensitivity(const juce::ModifierKeys& modifiers);

    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;

    juce::AudioParameterFloat* parameter; // not owned; the processor outlives the label
    juce::String suffix;
    int decimalPlaces = 2;
    float dragStartPosition = -11111111.0f;
    float lastShownValue = -11111111.0f;
    bool gestureOpen = false;
    Popup popup;

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    void valueChanged(juce::Value& value) override;
    void editorShown();
    void editorHidden();
    // Text the user committed: a number sets the parameter, anything else leaves it alone; the
    // label then shows the parameter's value again.
    void applyTypedText(const juce::String& text);
    float linearPosition(float plainValue) const;

    std::unique_ptr<juce::ParameterAttachment> attachment;
    // Where the wheel steps of the label's present gesture have brought it, unsnapped, and the
    // value they left the parameter at.
    std::optional<float> wheelPosition;
    float valueAfterWheel = 0.0f;
    // The text showValue wrote last: text equal to it was shown, not typed.
    juce::String shownText;
    bool reopeningEditor = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ParameterLabel)
};

} // namespace zv::xq
