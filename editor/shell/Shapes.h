// The header bar's small pictures drawn as paths, so they stay sharp at every editor scale.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zv::xq::Shapes
{

// An open chevron "<", 10 × 20 units.
class LeftArrow : public juce::DrawablePath
{
public:
    LeftArrow();
};

// An open chevron ">", 10 × 20 units.
class RightArrow : public juce::DrawablePath
{
public:
    RightArrow();
};

} // namespace zv::xq::Shapes
