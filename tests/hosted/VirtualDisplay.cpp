#include "tests/hosted/VirtualDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>

#include <atomic>
#include <iostream>

namespace zv::test
{
namespace
{
std::atomic<int> errors{0};

int countError(Display* display, XErrorEvent* event)
{
    // Without a window manager, JUCE reads and writes window-manager properties (WM_STATE,
    // _NET_FRAME_EXTENTS, _MOTIF_WM_HINTS ...) whose atoms do not exist: harmless, not counted.
    if (event->error_code == BadAtom &&
        (event->request_code == X_GetProperty || event->request_code == X_ChangeProperty ||
         event->request_code == X_DeleteProperty))
        return 0;
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof(text));
    std::cerr << "X error: " << text << " (request " << static_cast<int>(event->request_code) << ")\n";
    ++errors;
    return 0;
}
} // namespace

void installXErrorHandler()
{
    XSetErrorHandler(countError);
}

int xErrorCount()
{
    return errors.load();
}

void resetXErrorCount()
{
    errors = 0;
}

std::vector<std::uint32_t> grabScreen(const ScreenArea& area)
{
    std::vector<std::uint32_t> rgb;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return rgb;
    XSync(display, False);
    if (XImage* pixels = XGetImage(display, DefaultRootWindow(display), area.x, area.y,
                                   static_cast<unsigned>(area.width),
                                   static_cast<unsigned>(area.height), AllPlanes, ZPixmap))
    {
        rgb.reserve(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
        for (int y = 0; y < area.height; ++y)
            for (int x = 0; x < area.width; ++x)
                rgb.push_back(static_cast<std::uint32_t>(XGetPixel(pixels, x, y) & 0xffffff));
        XDestroyImage(pixels);
    }
    XCloseDisplay(display);
    return rgb;
}

std::optional<ScreenArea> findTopLevelWindow(const std::string& name)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return std::nullopt;
    std::optional<ScreenArea> found;
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) != 0)
    {
        for (unsigned i = 0; i < count && !found; ++i)
        {
            // JUCE writes the name as UTF8_STRING, which XFetchName does not read.
            XTextProperty property{};
            if (XGetWMName(display, children[i], &property) == 0 || property.value == nullptr)
                continue;
            const std::string windowName(reinterpret_cast<const char*>(property.value), property.nitems);
            XFree(property.value);
            XWindowAttributes attributes{};
            if (name == windowName && XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable)
                found = ScreenArea{attributes.x, attributes.y, attributes.width, attributes.height};
        }
        if (children != nullptr)
            XFree(children);
    }
    XCloseDisplay(display);
    return found;
}

} // namespace zv::test
