// A mouse that drives a VirtualWindow as the window system does: through the window's peer into
// JUCE's MouseInputSource, which decides clicks, drags, long presses, double-clicks, modal
// blocking and where a wheel step goes. Event times are the real clock, so a wait between events
// is a real hold.
#pragma once

#include "tests/editor/VirtualWindow.h"

namespace zv::test
{

class VirtualMouse
{
public:
    explicit VirtualMouse(VirtualWindow& window) : peer(*window.getPeer()) {}
    ~VirtualMouse() { juce::ModifierKeys::currentModifiers = {}; }

    // Positions are in the window, which is also the screen.
    void press(juce::Point<float> at, juce::ModifierKeys keys = {});
    void moveTo(juce::Point<float> to);
    void release();
    void click(juce::Point<float> at, juce::ModifierKeys keys = {});
    void wheel(juce::Point<float> at, float deltaY, juce::ModifierKeys keys = {});

    // Runs the message loop for a real time, the mouse held as it is.
    static void wait(int milliseconds);

private:
    void send();

    juce::ComponentPeer& peer;
    juce::Point<float> position;
    juce::ModifierKeys keysHeld;
    int buttons = 0;
};

} // namespace zv::test
