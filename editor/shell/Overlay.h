// A plain layer of one colour; it takes the clicks aimed at whatever lies under it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zv::xq
{

class Overlay : public juce::Component
{
public:
    explicit Overlay(juce::Colour colour);

    void paint(juce::Graphics& g) override;

    const juce::Colour colour;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Overlay)
};

} // namespace zv::xq
