// The framework's look and feel: colours, the default typeface, the embedded images and the
// drawing of the editor's controls.
#pragma once

#include "editor/look/Palette.h"
#include "editor/look/Typefaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zv::xq
{

class LookAndFeel_Global : public juce::LookAndFeel_V4, public juce::DeletedAtShutdown
{
public:
    static constexpr int accentColourId = zv::xq::accentColourId;
    static constexpr int accentEndColourId = zv::xq::accentEndColourId;
    static constexpr int outlineColourId = zv::xq::outlineColourId;
    static constexpr int panelBackgroundColourId = zv::xq::panelBackgroundColourId;

    LookAndFeel_Global();
    ~LookAndFeel_Global() override;

    const Typefaces& getTypefaces() const { return *typefaces; }

private:
    // First member: taken before the images are loaded, dropped after they are released.
    juce::SharedResourcePointer<Typefaces> typefaces;

public:
    juce::Image valueTagImage;
    juce::Image bubbleImage;
    juce::Image tickBoxImage;
    juce::Image tickedBoxImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LookAndFeel_Global)
};

} // namespace zv::xq
