// JUCE's Standalone window draws its "input muted" bar with the desktop's look and feel, whose
// label fill and button text are made for our dark window, not for the bar's light yellow.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zv::xq::StandaloneNotice
{

// Gives the bar's label and button, wherever they sit among windowContent's children, colours
// that read on the bar. Other components are left as they are.
void restyle(juce::Component& windowContent);

// Restyles the window around the editor once the wrapper has finished building it; the bar is
// added after the editor.
void restyleAround(juce::Component& editor);

} // namespace zv::xq::StandaloneNotice
