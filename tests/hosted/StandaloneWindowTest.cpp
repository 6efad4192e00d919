// The built Standalone program's window on a virtual display of its own (1920 x 1200, or a small
// 1280 x 800): it never opens or grows past the display's usable area, whatever width was stored
// and however far its corner is dragged, and the editor fills it.
#include "core/SettingsClient.h"
#include "tests/hosted/ChildProgram.h"
#include "tests/hosted/VirtualDisplay.h"
#include "tests/hosted/VirtualScreen.h"
#include "tests/support/TemporaryHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace
{
using namespace std::chrono_literals;
using zv::test::ScreenArea;

std::string describe(const ScreenArea& a)
{
    return std::to_string(a.width) + " x " + std::to_string(a.height) + " at " +
           std::to_string(a.x) + ", " + std::to_string(a.y);
}

class StandaloneWindow : public ::testing::Test
{
protected:
    explicit StandaloneWindow(int width = 1920, int height = 1200)
        : screenWidth(width), screenHeight(height), screen(width, height)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(screen.ready()) << "no virtual display";
        zv::test::installXErrorHandler();
        zv::test::resetXErrorCount();
    }

    void TearDown() override
    {
        program.reset();
        EXPECT_EQ(zv::test::xErrorCount(), 0);
    }

    // The program's window once its size has settled.
    std::optional<ScreenArea> start()
    {
        zv::test::ChildProgram::Options options;
        options.arguments = {CORVANE_STANDALONE_PATH};
        options.outputFile =
            home.getFolder().getChildFile("standalone.log").getFullPathName().toStdString();
        program = std::make_unique<zv::test::ChildProgram>(options);
        std::optional<ScreenArea> window;
        for (int i = 0; i < 150 && !window; ++i, std::this_thread::sleep_for(100ms))
            window = zv::test::findTopLevelWindow("Corvane");
        return settled(window);
    }

    static std::optional<ScreenArea> settled(std::optional<ScreenArea> window)
    {
        for (int i = 0; i < 30 && window; ++i)
        {
            std::this_thread::sleep_for(200ms);
            const auto now = zv::test::findTopLevelWindow("Corvane");
            if (now && now->width == window->width && now->height == window->height &&
                now->x == window->x && now->y == window->y)
                return now;
            window = now;
        }
        return window;
    }

    // The window once it is as expected (the program may take its time on a loaded machine: a
    // pause in its work is no sign that it is done), then settled; or as it is after 30 s.
    static std::optional<ScreenArea>
    awaitWindow(const std::function<bool(const ScreenArea&)>& expected)
    {
        std::optional<ScreenArea> window;
        for (int i = 0; i < 300; ++i, std::this_thread::sleep_for(100ms))
        {
            window = zv::test::findTopLevelWindow("Corvane");
            if (window && expected(*window))
                break;
        }
        return settled(window);
    }

    bool reachesTheBottom(const ScreenArea& window) const
    {
        return window.y + window.height >= screenHeight - 2;
    }

    bool onScreen(const ScreenArea& window) const
    {
        return window.x >= 0 && window.y >= 0 && window.x + window.width <= screenWidth &&
               window.y + window.height <= screenHeight;
    }

    const int screenWidth, screenHeight;
    zv::test::VirtualScreen screen;
    juce::ScopedJuceInitialiser_GUI gui;
    zv::test::TemporaryHome home;
    std::unique_ptr<zv::test::ChildProgram> program;
};

// Twice the design size, stored when the window was closed on a larger display, does not fit
// 1200 pixels with the title and the input-muted bar: it opens at the largest size that does.
TEST_F(StandaloneWindow, AStoredWidthThatWouldNotFitOpensAtTheLargestThatDoes)
{
    zv::xq::SettingsClient("Vandrell", "corvane", 1)
        .setValue("UIWidth", 1530, "settings", zv::xq::SettingsClient::allUsers);
    ASSERT_TRUE(start().has_value());
    // Made to fit once it shows.
    const auto window = awaitWindow([&](const ScreenArea& w) { return onScreen(w); });
    ASSERT_TRUE(window.has_value());
    EXPECT_TRUE(onScreen(*window)) << describe(*window);
    EXPECT_GE(window->height, screenHeight - 2) << describe(*window);
    EXPECT_TRUE(program->running());
}

// Its corner dragged far past the display's corner, the window stops at the display's edge with
// its corner still there to grab.
TEST_F(StandaloneWindow, ADragOfItsCornerStopsAtTheDisplaysEdge)
{
    const auto window = start();
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(onScreen(*window)) << describe(*window);
    // The editor's own corner handle, just inside the window's thin border.
    const int cornerX = window->x + window->width - 8, cornerY = window->y + window->height - 8;
    zv::test::drag(cornerX, cornerY, screenWidth + 300, screenHeight + 300);
    const auto dragged = awaitWindow([&](const ScreenArea& w) { return reachesTheBottom(w); });
    ASSERT_TRUE(dragged.has_value());
    EXPECT_TRUE(onScreen(*dragged)) << describe(*dragged);
    EXPECT_TRUE(reachesTheBottom(*dragged)) << describe(*dragged);
    EXPECT_GT(dragged->width, window->width) << describe(*dragged);
}

class StandaloneWindowOnASmallScreen : public StandaloneWindow
{
protected:
    StandaloneWindowOnASmallScreen() : StandaloneWindow(1280, 800) {}

    // How many pixels of the window's own background lie between its 4-pixel border and the
    // editor: along the middle row from the right, along the middle column from the bottom.
    static std::pair<int, int> emptyBands(const ScreenArea& window)
    {
        const auto pixels = zv::test::grabScreen(window);
        if (pixels.size() != static_cast<std::size_t>(window.width * window.height))
            return {-1, -1};
        const auto at = [&](int x, int y)
        { return pixels[static_cast<std::size_t>(y * window.width + x)]; };
        const auto background = at(window.width - 3, window.height / 2);
        int right = 0, bottom = 0;
        while (right < 40 && at(window.width - 5 - right, window.height / 2) == background)
            ++right;
        while (bottom < 40 && at(window.width / 2, window.height - 5 - bottom) == background)
            ++bottom;
        return {right, bottom};
    }
};

// The window's own corner (its border, not the editor's handle) dragged past the display's corner,
// from where it opens and from the display's top: the editor fills the window, which stops at the
// display's edge.
TEST_F(StandaloneWindowOnASmallScreen, ADragOfTheWindowsOwnCornerLeavesNoEmptyBand)
{
    auto window = start();
    ASSERT_TRUE(window.has_value());
    for (const bool fromTheTop : {false, true})
    {
        SCOPED_TRACE(fromTheTop ? "from the display's top" : "from where it opened");
        if (fromTheTop)
        {
            // By its title bar, to one pixel below the display's top.
            zv::test::drag(window->x + 300, window->y + 13, 300, 14);
            window = awaitWindow([](const ScreenArea& w) { return w.x == 0 && w.y <= 1; });
            ASSERT_TRUE(window.has_value());
            ASSERT_LE(window->y, 1) << describe(*window);
        }
        // The pointer stops at the display's corner.
        zv::test::drag(window->x + window->width - 2, window->y + window->height - 2,
                       screenWidth - 1, screenHeight - 1);
        const auto dragged = awaitWindow([&](const ScreenArea& w) { return reachesTheBottom(w); });
        ASSERT_TRUE(dragged.has_value());
        EXPECT_TRUE(onScreen(*dragged)) << describe(*dragged);
        EXPECT_TRUE(reachesTheBottom(*dragged)) << describe(*dragged);
        EXPECT_EQ(emptyBands(*dragged), std::make_pair(0, 0)) << describe(*dragged);
        window = dragged;
    }
}

} // namespace
