// What a test host needs from the X display directly, kept apart from JUCE and GoogleTest, whose
// names the X headers' macros would clash with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zv::test
{

struct ScreenArea
{
    int x = 0, y = 0, width = 0, height = 0;
};

// A console host has no X error handler of its own, and Xlib ends the process on the first error:
// this one reports each error on stderr and counts it (all but the lookups of window-manager
// properties that a display without a window manager lacks).
void installXErrorHandler();
int xErrorCount();
void resetXErrorCount();

// The pixels the display shows in an area, 0xRRGGBB row by row; empty without a display.
std::vector<std::uint32_t> grabScreen(const ScreenArea& area);

// The viewable top-level window with this name.
std::optional<ScreenArea> findTopLevelWindow(const std::string& name);
// The first viewable window anywhere in the tree of this size, in screen coordinates (a window
// that a host embeds lies deep in the host's own).
std::optional<ScreenArea> findWindowOfSize(int width, int height);
// Asks the X server to resize the viewable top-level window with this name, as a window manager
// would for a user; false when there is none.
bool resizeTopLevelWindow(const std::string& name, int width, int height);

// Takes the keyboard focus from every window, as a click on the desktop does.
void focusDesktop();

// Input as a user makes it, through the XTest extension: the pointer moved or a left click at a
// screen position (keys go where the pointer is, there being no window manager), a key
// (an X keysym name, "Return", "s") with Control held or not, and plain ASCII text typed.
void movePointer(int x, int y);
void click(int x, int y);
// A click whose press and release arrive together, as a quick hand or a busy event loop delivers
// them: the window reads both before the events its handling of the press gave rise to.
void quickClick(int x, int y);
// The left button pressed at one position, the pointer moved in steps to another, released.
void drag(int fromX, int fromY, int toX, int toY);
void pressKey(const std::string& keysymName, bool withControl);
void typeText(const std::string& text);

} // namespace zv::test
