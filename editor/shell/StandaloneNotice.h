// JUCE's Standalone window draws its "input muted" bar with the desktop's look and feel, whose
// label fill and button text are made for our dark window, not for the bar's light yellow.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zv::xq::StandaloneNotice
{

// Gives the bar's label and button, beside the editor in the wrapper's window, colours that read
// on the bar, once the wrapper has finished building that window (it adds the bar after the
// editor). Other components are left as they are.
void restyleAround(juce::Component& editor);

} // namespace zv::xq::StandaloneNotice
