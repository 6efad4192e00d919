// A desktop window without a platform window behind it: events reach it only as a window system
// would hand them over, through its ComponentPeer (see VirtualMouse). Window and screen
// coordinates are the same. JUCE still asks the display for the pointer and sets cursors on it:
// run under xvfb-run, which gives a private display.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zv::test
{

class VirtualWindow : public juce::Component
{
public:
    VirtualWindow(int width, int height);
    ~VirtualWindow() override;

    // A display of the test's own (xvfb-run, CORVANE_PRIVATE_DISPLAY set): the pointer is moved
    // on it.
    static bool privateDisplayAvailable();

    // Shows content at the window's top left.
    void show(juce::Component& content);

protected:
    juce::ComponentPeer* createNewPeer(int styleFlags, void* nativeWindow) override;
};

} // namespace zv::test
