/*
 * Xlib and XTest helpers for hosted tests: finding windows, reading pixels, and faking pointer and
 * key input on the display named by DISPLAY. Each public call opens its own connection and closes
 * it before returning, so no connection is held between calls; withDisplay does this for most of
 * them. The error handler and its counter are the only state shared across calls, and
 * installXErrorHandler must run before the counted work for its errors to be counted rather than
 * ending the process. Input calls pause after sending, so the receiving program sees events spaced
 * as a user would make them.
 */
#include "tests/hosted/VirtualDisplay.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <thread>

namespace zv::test
{
namespace
{
// Atomic because the count is bumped by the handler and read or reset by the test, with no lock
// between them.
std::atomic<int> errors{0};

// Xlib ignores the returned value; returning at all, rather than exiting, is what keeps the
// process alive after an error.
int countError(Display* display, XErrorEvent* event)
{
    // Without a window manager, JUCE reads and writes window-manager properties (WM_STATE,
    // _NET_FRAME_EXTENTS, _MOTIF_WM_HINTS ...) whose atoms do not exist: harmless, not counted.
    if (event->error_code == BadAtom &&
        (event->request_code == X_GetProperty || event->request_code == X_ChangeProperty ||
         event->request_code == X_DeleteProperty))
        return 0;
    // Zeroed so the text is still terminated if XGetErrorText writes nothing.
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof(text));
    std::cerr << "X error: " << text << " (request " << static_cast<int>(event->request_code) << ")\n";
    ++errors;
    return 0;
}
// Opens the display for one piece of work and closes it after, flushed.
template <typename Work>
auto withDisplay(Work&& work) -> decltype(work(static_cast<Display*>(nullptr)))
{
    // A null display name means the one in DISPLAY, which VirtualScreen points at its own server.
    Display* display = XOpenDisplay(nullptr);
    // Without a display the result is value-initialized: false for a bool, nullopt for an
    // optional.
    if (display == nullptr)
        return {};
    auto result = work(display);
    // XSync waits until the server has handled every request, so any errors they cause reach the
    // handler before the connection closes.
    XSync(display, False);
    XCloseDisplay(display);
    return result;
}

// Depth first from `window`; stops at the first window for which `matches` holds.
std::optional<Window>
findWindow(Display* display, Window window,
           const std::function<bool(Window, const XWindowAttributes&)>& matches)
{
    // An unviewable window is skipped together with its whole subtree, so a child of an unmapped
    // parent is never found.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        attributes.map_state != IsViewable)
        return std::nullopt;
    if (matches(window, attributes))
        return window;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::optional<Window> found;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0)
    {
        // Stops at the first match, so the first viewable match in child order wins when several
        // exist.
        for (unsigned i = 0; i < count && !found; ++i)
            found = findWindow(display, children[i], matches);
        if (children != nullptr)
            XFree(children);
    }
    return found;
}

std::optional<Window> findNamedTopLevel(Display* display, const std::string& name)
{
    // Although the name says top level, this searches the tree at any depth; only the root itself
    // is excluded from matching.
    const Window root = DefaultRootWindow(display);
    return findWindow(display, root,
                      [&](Window window, const XWindowAttributes&)
                      {
                          XTextProperty property{};
                          if (window == root || XGetWMName(display, window, &property) == 0 ||
                              property.value == nullptr)
                              return false;
                          // nitems is the byte count, so the name is taken as is, with no reliance
                          // on a terminating zero.
                          const std::string windowName(
                              reinterpret_cast<const char*>(property.value), property.nitems);
                          XFree(property.value);
                          return windowName == name;
                      });
}

void pause()
{
    // 20 ms between input events gives the receiving program time to handle each one.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void sendKey(Display* display, KeySym symbol, bool withControl)
{
    const KeyCode code = XKeysymToKeycode(display, symbol);
    // A keysym with no key on the current keymap sends nothing.
    if (code == 0)
        return;
    // Upper case and most punctuation sit on the shifted level of their key.
    const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != symbol &&
                         XkbKeycodeToKeysym(display, code, 0, 1) == symbol;
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    // Modifiers go down before the key and come up after it, in reverse order, so the key is read
    // with them held.
    if (withControl)
        XTestFakeKeyEvent(display, control, True, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
    if (withControl)
        XTestFakeKeyEvent(display, control, False, CurrentTime);
    // Flushed so each key reaches the server before the pause, instead of all keys arriving
    // together at the end.
    XFlush(display);
    pause();
}
} // namespace

void installXErrorHandler()
{
    // Process-wide, replacing Xlib's default handler for every connection, including the ones
    // opened here.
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
    // Only this connection's own requests are synced here, not drawing by other clients.
    XSync(display, False);
    // Returns null when it fails, for example for an area reaching past the screen, and the vector
    // is then left empty.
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
    // Only the root's direct children are examined; with no window manager reparenting them, those
    // are the programs' own top-level windows.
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
            // For a child of the root, attributes.x and y are already screen coordinates.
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

std::optional<ScreenArea> findWindowOfSize(int width, int height)
{
    return withDisplay(
        [&](Display* display) -> std::optional<ScreenArea>
        {
            const Window root = DefaultRootWindow(display);
            const auto found =
                findWindow(display, root,
                           [&](Window, const XWindowAttributes& attributes)
                           { return attributes.width == width && attributes.height == height; });
            if (!found)
                return std::nullopt;
            int x = 0, y = 0;
            Window child = 0;
            // A nested window's own x and y are relative to its parent, so its origin is
            // translated into root coordinates.
            XTranslateCoordinates(display, *found, root, 0, 0, &x, &y, &child);
            return ScreenArea{x, y, width, height};
        });
}

bool resizeTopLevelWindow(const std::string& name, int width, int height)
{
    return withDisplay(
        [&](Display* display)
        {
            const auto window = findNamedTopLevel(display, name);
            if (window)
                XResizeWindow(display, *window, static_cast<unsigned>(width),
                              static_cast<unsigned>(height));
            return window.has_value();
        });
}

void focusDesktop()
{
    withDisplay(
        [](Display* display)
        {
            // With PointerRoot focus, keys go to whichever window is under the pointer.
            XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
            return true;
        });
}

void movePointer(int x, int y)
{
    withDisplay(
        [&](Display* display)
        {
            // Screen -1 means the screen the pointer is currently on.
            XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
            return true;
        });
    pause();
}

namespace
{
// The pointer moved to a point and the left button pressed there and let go, a moment later or at
// once.
void fakeClick(int x, int y, bool held)
{
    withDisplay(
        [&](Display* display)
        {
            XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
            XFlush(display);
            pause();
            // Button 1 is the left button.
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
            // When held, the press is flushed and a pause follows, so it arrives apart from the
            // release; otherwise both are sent together by the XSync at close.
            if (held)
            {
                XFlush(display);
                pause();
            }
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
            return true;
        });
}
} // namespace

void click(int x, int y)
{
    fakeClick(x, y, true);
}

void quickClick(int x, int y)
{
    fakeClick(x, y, false);
}

void drag(int fromX, int fromY, int toX, int toY)
{
    withDisplay(
        [&](Display* display)
        {
            // The pointer is placed and the button pressed there before any movement, so the press
            // lands on the starting point.
            XTestFakeMotionEvent(display, -1, fromX, fromY, CurrentTime);
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
            XFlush(display);
            pause();
            constexpr int steps = 20;
            for (int step = 1; step <= steps; ++step)
            {
                // Linear steps with integer division: for 100 to 400, step 1 gives 100 + 300 * 1 /
                // 20 = 115, and step 20 lands exactly on 400.
                XTestFakeMotionEvent(display, -1, fromX + (toX - fromX) * step / steps,
                                     fromY + (toY - fromY) * step / steps, CurrentTime);
                XFlush(display);
                pause();
            }
            // No pause follows the release; it is flushed by the XSync when the connection closes.
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
            return true;
        });
}

void pressKey(const std::string& keysymName, bool withControl)
{
    withDisplay(
        [&](Display* display)
        {
            // The name is looked up with XStringToKeysym, as in "Return" or "s".
            sendKey(display, XStringToKeysym(keysymName.c_str()), withControl);
            return true;
        });
}

void typeText(const std::string& text)
{
    withDisplay(
        [&](Display* display)
        {
            // Latin-1 characters are their own keysyms.
            for (const char character : text)
                sendKey(display, static_cast<KeySym>(static_cast<unsigned char>(character)), false);
            return true;
        });
}

} // namespace zv::test
