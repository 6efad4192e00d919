// The text editor that value boxes and parameter labels open: the arrow keys step the parameter by
// one interval while the editor stays open, typed text is read strictly, and the double-click
// whose first click opened it leaves the whole value selected.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace zv::xq
{

class ValueTextEditor : public juce::TextEditor
{
public:
    // slider is a ParameterSlider: the one of the value box, or the popup's of a parameter label.
    ValueTextEditor(const juce::String& componentName, juce::Slider* slider);

    bool keyPressed(const juce::KeyPress& key) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    // A number typed by the user, read as the point of a number is written anywhere: "." or ",",
    // then optionally the unit (suffix, any case, spaces ignored). "-inf" means minus infinity
    // and is taken only when minusInfinity is given (the value it stands for). Everything else -
    // empty text, words, "nan", "inf", numbers beyond float - is no number at all.
    static std::optional<float> readTypedNumber(const juce::String& text,
                                                const juce::String& suffix,
                                                std::optional<float> minusInfinity);

    // The value that "-inf" stands for in a range: its start when the range reaches down to
    // silence (a level range), otherwise none.
    static std::optional<float> minusInfinityOf(const juce::NormalisableRange<float>& range);

    // Levels at or below this are silence; they show as "-Inf dB".
    static constexpr float silenceDecibels = -100.0f;

    juce::Slider* slider;

private:
    bool pressedBefore = false;
    // This press is the second of a double-click whose first click opened the editor.
    bool pressFinishesOpeningClick = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ValueTextEditor)
};

} // namespace zv::xq
