// The header bar of the main component. The look and feel recognises its buttons by this parent.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zv::xq
{

class MainMenuBar : public juce::Component
{
public:
    MainMenuBar();
    ~MainMenuBar() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainMenuBar)
};

} // namespace zv::xq
