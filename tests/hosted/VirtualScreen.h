// A virtual X display of its own for one test, on a display number that no other test or program
// holds, made this process's DISPLAY while it lives.
#pragma once

#include "tests/hosted/ChildProgram.h"

#include <memory>
#include <optional>
#include <string>

namespace zv::test
{

class VirtualScreen
{
public:
    VirtualScreen(int width, int height);
    ~VirtualScreen();

    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    bool ready() const { return !display.empty(); }
    // ":N", also in DISPLAY meanwhile.
    const std::string& name() const { return display; }

private:
    std::unique_ptr<ChildProgram> server;
    std::string display;
    std::optional<std::string> previousDisplay;
};

} // namespace zv::test
