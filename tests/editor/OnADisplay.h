// A fixture for tests of top-level windows (alert boxes measure themselves against a screen):
// skipped without a display, and failed by any X error. ctest runs them under a virtual display.
#pragma once

#include "tests/hosted/VirtualDisplay.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace zv::test
{

template <typename Fixture> class OnADisplay : public Fixture
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "no display";
        // Without a window manager JUCE touches window-manager properties that do not exist.
        installXErrorHandler();
        resetXErrorCount();
    }

    void TearDown() override { EXPECT_EQ(xErrorCount(), 0); }
};

} // namespace zv::test
