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

} // namespace zv::test
