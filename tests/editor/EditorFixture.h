// Headless editor tests: JUCE's GUI layer without a display, a real product processor, the
// framework's look and feel as the desktop default, and PNG snapshots for a person to look at.
#pragma once

#include "core/CorvaneProcessor.h"
#include "editor/look/LookAndFeel_Global.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace zv::test
{

class EditorFixture : public ::testing::Test
{
protected:
    // A recent update check, so that opening a window asks no server.
    EditorFixture()
    {
        juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel);
        processor.getPropertiesFile("settings", zv::xq::SettingsClient::allUsers)
            .setValue("lastupdatecheck",
                      juce::Time::getCurrentTime().formatted("%Y-%m-%d %H:%M:%S"));
    }

    ~EditorFixture() override { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }

    // Paints a component (at its current size) into a fresh ARGB image.
    static juce::Image paint(juce::Component& component, float scale = 1.0f)
    {
        const auto w = juce::roundToInt(component.getWidth() * scale);
        const auto h = juce::roundToInt(component.getHeight() * scale);
        juce::Image image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        component.paintEntireComponent(g, true);
        return image;
    }

    // Writes an image under the build folder's editor-snapshots/, returning the file.
    static juce::File writeSnapshot(const juce::Image& image, const juce::String& name)
    {
        const juce::File folder{CORVANE_EDITOR_SNAPSHOT_DIR};
        folder.createDirectory();
        const auto file = folder.getChildFile(name + ".png");
        file.deleteFile();
        juce::FileOutputStream out(file);
        EXPECT_TRUE(out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out))
            << file.getFullPathName();
        return file;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    TemporaryHome home;
    zv::xq::corvane::v1::CorvaneProcessor processor;
    // Deleted with the GUI layer, as in the plug-in.
    zv::xq::LookAndFeel_Global* lookAndFeel = new zv::xq::LookAndFeel_Global();
};

} // namespace zv::test
