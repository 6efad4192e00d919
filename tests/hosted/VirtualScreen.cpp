#include "tests/hosted/VirtualScreen.h"

#include <chrono>
#include <cstdlib>

namespace zv::test
{
namespace
{
constexpr int displayReportDescriptor = 7;
}

VirtualScreen::VirtualScreen(int width, int height)
{
    ChildProgram::Options options;
    options.arguments = {"Xvfb", "-displayfd", std::to_string(displayReportDescriptor), "-screen", "0",
                         std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten",
                         "tcp", "-noreset"};
    options.reportDescriptor = displayReportDescriptor;
    server = std::make_unique<ChildProgram>(options);
    if (!server->started())
        return;
    // Xvfb writes the number once it accepts clients.
    const auto report = server->readReport(std::chrono::milliseconds(10000));
    const auto digits = report.substr(0, report.find_first_not_of("0123456789"));
    if (digits.empty())
        return;
    display = ":" + digits;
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
