#include "tests/hosted/VirtualScreen.h"

#include <chrono>
#include <cstdlib>

#include <unistd.h>

namespace zv::test
{
namespace
{
constexpr int displayReportDescriptor = 7;
}

VirtualScreen::VirtualScreen(int width, int height)
{
    // Well away from :0, which a program with no DISPLAY (JUCE's default) would connect to, and
    // from xvfb-run's :99 upwards; a number taken meanwhile makes Xvfb fail, and the next is tried.
    const int first = 300 + static_cast<int>(::getpid() % 2000) * 5;
    for (int attempt = 0; attempt < 20 && display.empty(); ++attempt)
    {
        ChildProgram::Options options;
        options.arguments = {"Xvfb",
                             ":" + std::to_string(first + attempt),
                             "-displayfd",
                             std::to_string(displayReportDescriptor),
                             "-screen",
                             "0",
                             std::to_string(width) + "x" + std::to_string(height) + "x24",
                             "-nolisten",
                             "tcp",
                             "-noreset"};
        options.reportDescriptor = displayReportDescriptor;
        server = std::make_unique<ChildProgram>(options);
        if (!server->started())
            return;
        // Xvfb writes the number once it accepts clients, and ends at once when it cannot.
        const auto report = server->readReport(std::chrono::milliseconds(10000));
        const auto digits = report.substr(0, report.find_first_not_of("0123456789"));
        if (!digits.empty())
            display = ":" + digits;
    }
    if (display.empty())
        return;
    if (const char* previous = std::getenv("DISPLAY"))
        previousDisplay = previous;
    ::setenv("DISPLAY", display.c_str(), 1);
}

VirtualScreen::~VirtualScreen()
{
    if (previousDisplay)
        ::setenv("DISPLAY", previousDisplay->c_str(), 1);
    else if (!display.empty())
        ::unsetenv("DISPLAY");
    server.reset();
}

} // namespace zv::test
