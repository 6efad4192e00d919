/*
 * Puts a component on the desktop through a ComponentPeer of its own instead of a platform window.
 * The peer keeps whatever bounds it is given, maps coordinates one to one, reports itself focused
 * and does nothing for visibility, titles, repaints and similar requests. Its only native handle
 * is the X display's default root window, looked up each time a peer is made, which JUCE uses for
 * cursors. The constructor sets the bounds before adding the window to the desktop, which is what
 * creates the peer, and the destructor removes it again.
 */
#include "tests/editor/VirtualWindow.h"

#include <X11/Xlib.h>

namespace zv::test
{
namespace
{
// A window that never moves and always has the keyboard focus: window and screen coordinates are
// the same. JUCE sets the cursor on its native window: the display's root window here.
class Peer : public juce::ComponentPeer
{
public:
    Peer(juce::Component& component, int styleFlags, void* cursorWindow)
        : juce::ComponentPeer(component, styleFlags), nativeHandle(cursorWindow)
    {
    }

    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;

    void* getNativeHandle() const override { return nativeHandle; }
    void setVisible(bool) override {}
    void setTitle(const juce::String&) override {}
    void setBounds(const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    // Identity mapping: with the window at the origin, window and screen coordinates coincide.
    juce::Point<float> localToGlobal(juce::Point<float> p) override { return p; }
    juce::Point<float> globalToLocal(juce::Point<float> p) override { return p; }
    void setMinimised(bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen(bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon(const juce::Image&) override {}
    bool contains(juce::Point<int> p, bool) const override
    {
        // Hit tests use local coordinates, so the rectangle is taken at the origin.
        return bounds.withZeroOrigin().contains(p);
    }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop(bool) override { return true; }
    void toFront(bool) override {}
    void toBehind(juce::ComponentPeer*) override {}
    // Always reports focus, so components always see their window as focused.
    bool isFocused() const override { return true; }
    void grabFocus() override {}
    void repaint(const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha(float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {"Software Renderer"}; }

private:
    void textInputRequired(juce::Point<int>, juce::TextInputTarget&) override {}

    void* nativeHandle;
    juce::Rectangle<int> bounds;
};

// Opens the default display only to read its root window id and closes it again; null when no
// display can be opened, leaving the peer without a native handle.
void* rootWindow()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return nullptr;
    const Window root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return reinterpret_cast<void*>(root);
}
} // namespace

VirtualWindow::VirtualWindow(int width, int height)
{
    // Bounds are set first, so the peer made by addToDesktop starts with them.
    setBounds(0, 0, width, height);
    addToDesktop(0);
    setVisible(true);
}

VirtualWindow::~VirtualWindow()
{
    removeFromDesktop();
}

bool VirtualWindow::privateDisplayAvailable()
{
    // Both DISPLAY and the test's own variable must be non-empty.
    return juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isNotEmpty() &&
           juce::SystemStats::getEnvironmentVariable("CORVANE_PRIVATE_DISPLAY", {}).isNotEmpty();
}

void VirtualWindow::show(juce::Component& content)
{
    content.setTopLeftPosition(0, 0);
    addAndMakeVisible(content);
}

juce::ComponentPeer* VirtualWindow::createNewPeer(int styleFlags, void*)
{
    // The native window argument is ignored; every new peer gets the root window.
    return new Peer(*this, styleFlags, rootWindow());
}

} // namespace zv::test
