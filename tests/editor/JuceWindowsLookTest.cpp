// JUCE's own windows (alert boxes, the file chooser, the Standalone's audio settings) are drawn
// with the editor's look and feel, the desktop's default while an editor is open. What suits the
// editor's dark panel (transparent buttons, a dark label fill, red thumbs) must leave them
// readable: labels without the fill, buttons with a face, an input meter that is not all red,
// and alert boxes with their icon inside the box. Pixels where a fault would show, and snapshots.
#include "editor/look/Palette.h"
#include "tests/editor/OnADisplay.h"
#include "tests/editor/ShellFixture.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{

const juce::Colour labelFill = zv::xq::palette::colour(22);

int countPixels(const juce::Image& image, juce::Rectangle<int> area,
                const std::function<bool(juce::Colour)>& matches)
{
    int count = 0;
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += matches(image.getPixelAt(x, y)) ? 1 : 0;
    return count;
}

bool isRed(juce::Colour c)
{
    return c.getRed() > 150 && c.getGreen() < 80 && c.getBlue() < 80;
}

// With the product's editor open, as a user meets these windows.
class JuceWindowsLook : public zv::test::ShellFixture
{
protected:
    std::unique_ptr<zv::xq::PluginEditor> editor = openEditor();
};

// Every component of a kind inside a component, at any depth.
template <typename Kind> std::vector<Kind*> allOf(juce::Component& parent)
{
    std::vector<Kind*> found;
    for (auto* child : parent.getChildren())
    {
        if (auto* match = dynamic_cast<Kind*>(child))
            found.push_back(match);
        const auto deeper = allOf<Kind>(*child);
        found.insert(found.end(), deeper.begin(), deeper.end());
    }
    return found;
}

// Visible, and so are its parents up to the window (which is on no desktop here).
bool shownWithin(juce::Component& component, juce::Component& window)
{
    for (auto* c = &component; c != nullptr && c != &window; c = c->getParentComponent())
        if (!c->isVisible())
            return false;
    return true;
}

// A label and a button as the Standalone's audio settings hold them.
struct SettingsLikeContent : juce::Component
{
    SettingsLikeContent()
    {
        setSize(300, 60);
        label.setBounds(4, 10, 150, 24);
        button.setBounds(180, 10, 90, 30);
        addAndMakeVisible(label);
        addAndMakeVisible(button);
    }
    juce::Label label{"label", "Active output channels:"};
    juce::TextButton button{"Test"};
};

// Checks every label and text button of a window: in JUCE's own windows labels have no dark
// fill and buttons a face with white text; in the editor both stay as the editor draws them.
void expectReadable(juce::Component& window, bool isJuceWindow)
{
    juce::Image image(juce::Image::ARGB, window.getWidth(), window.getHeight(), true,
                      juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        window.paintEntireComponent(g, true);
    }
    const auto labels = allOf<juce::Label>(window);
    const auto buttons = allOf<juce::TextButton>(window);
    ASSERT_FALSE(labels.empty());
    ASSERT_FALSE(buttons.empty());
    for (auto* label : labels)
    {
        if (!shownWithin(*label, window) || label->getWidth() < 10)
            continue;
        const auto area = window.getLocalArea(label, label->getLocalBounds());
        const int filled = countPixels(image, area, [](juce::Colour c) { return c == labelFill; });
        if (isJuceWindow)
            EXPECT_EQ(filled, 0) << "the label \"" << label->getText() << "\"";
        else
            EXPECT_GT(filled, area.getWidth() * area.getHeight() / 2) << "the editor's fill";
    }
    for (auto* button : buttons)
    {
        if (!shownWithin(*button, window))
            continue;
        const auto area = window.getLocalArea(button, button->getLocalBounds());
        const auto face = image.getPixelAt(area.getX() + 4, area.getCentreY());
        const auto outside = image.getPixelAt(area.getX() - 3, area.getCentreY());
        SCOPED_TRACE(button->getButtonText());
        if (isJuceWindow)
        {
            EXPECT_NE(face, outside) << "a face the button stands out with";
            EXPECT_GT(countPixels(image, area,
                                  [](juce::Colour c) { return c.getPerceivedBrightness() > 0.9f; }),
                      20)
                << "white text";
        }
        else
        {
            EXPECT_EQ(face, outside) << "the editor's buttons stay text only";
        }
    }
}

TEST_F(JuceWindowsLook, DialogsShowLabelsWithoutTheEditorsFillAndButtonsWithAFace)
{
    {
        SCOPED_TRACE("a component of the editor's");
        juce::Component holder;
        SettingsLikeContent content;
        holder.setSize(320, 80);
        holder.addAndMakeVisible(content);
        expectReadable(holder, false);
    }
    {
        SCOPED_TRACE("a dialog window (the Standalone's audio settings)");
        juce::DialogWindow dialog("Audio/MIDI Settings", juce::Colours::darkgrey, true, false);
        SettingsLikeContent content;
        dialog.setContentNonOwned(&content, true);
        expectReadable(dialog, true);
    }
    {
        SCOPED_TRACE("the file chooser, with its own labels and buttons");
        juce::Component stage; // holds the chooser instead of the desktop
        juce::FileBrowserComponent browser(juce::FileBrowserComponent::openMode |
                                               juce::FileBrowserComponent::canSelectDirectories,
                                           home.getFolder(), nullptr, nullptr);
        juce::FileChooserDialogBox box("Set preset folder", {}, browser, false,
                                       juce::Colours::darkgrey, &stage);
        box.setSize(600, 500);
        expectReadable(box, true);
    }
}

TEST_F(JuceWindowsLook, InputLevelMeterIsDimInSilenceAndRedOnlyAtTheTop)
{
    auto& lookAndFeel = editor->getLookAndFeel();
    const auto meter = [&](float level)
    {
        juce::Image image(juce::Image::ARGB, 120, 16, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        lookAndFeel.drawLevelMeter(g, image.getWidth(), image.getHeight(), level);
        return image;
    };
    const auto bright = [](juce::Colour c) { return c.getPerceivedBrightness() > 0.5f; };
    const auto all = juce::Rectangle<int>(0, 0, 120, 16);
    const auto top = all.withTrimmedLeft(104); // the last of seven blocks

    const auto silence = meter(0.0f);
    EXPECT_EQ(countPixels(silence, all, isRed), 0);
    EXPECT_EQ(countPixels(silence, all, bright), 0);

    const auto half = meter(0.5f);
    EXPECT_EQ(countPixels(half, all, isRed), 0);
    EXPECT_GT(countPixels(half, all.withWidth(50), bright), 300) << "the lit blocks";
    EXPECT_EQ(countPixels(half, all.withTrimmedLeft(70), bright), 0) << "the blocks above";

    const auto full = meter(1.0f);
    EXPECT_GT(countPixels(full, top, isRed), 80) << "the top block warns";
    EXPECT_EQ(countPixels(full, all.withWidth(100), isRed), 0);
}

// Alert windows need a display: ctest runs these again under a virtual display.
class JuceAlertWindows : public zv::test::OnADisplay<JuceWindowsLook>
{
};

TEST_F(JuceAlertWindows, WarningBoxesDrawTheirIconInsideAndTheirButtonsAsButtons)
{
    struct Box
    {
        const char* snapshot;
        const char* title;
        const char* message;
        int buttons;
    };
    const Box boxes[]{
        {"alert-replace-preset", "Replace preset?",
         "\"Warm.zvp\" already exists. Do you want to replace it?", 2},
        {"alert-network-issue", "Network issue", "Could not connect to Vandrell's server.", 1},
    };
    auto& lookAndFeel = editor->getLookAndFeel();
    const auto accent = lookAndFeel.findColour(zv::xq::accentColourId);
    for (const auto& box : boxes)
    {
        SCOPED_TRACE(box.title);
        std::unique_ptr<juce::AlertWindow> alert(lookAndFeel.createAlertWindow(
            box.title, box.message, box.buttons == 2 ? "Replace" : "OK", "Cancel", {},
            juce::MessageBoxIconType::WarningIcon, box.buttons, nullptr));
        ASSERT_NE(alert, nullptr);
        ASSERT_EQ(alert->getNumButtons(), box.buttons);
        const auto image = paint(*alert);
        writeSnapshot(paint(*alert, 2.0f), box.snapshot);

        // The icon, in the accent, lies whole inside the box with room around it.
        juce::Rectangle<int> icon;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt(x, y) == accent)
                    icon = icon.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1)
                                          : icon.getUnion({x, y, 1, 1});
        EXPECT_GT(icon.getWidth(), 24);
        EXPECT_TRUE(image.getBounds().reduced(10).contains(icon)) << icon.toString();

        const auto buttons = allOf<juce::TextButton>(*alert);
        ASSERT_EQ(static_cast<int>(buttons.size()), box.buttons);
        for (const auto* button : buttons)
        {
            const auto area = button->getBounds();
            EXPECT_NE(image.getPixelAt(area.getX() + 4, area.getCentreY()),
                      image.getPixelAt(area.getX() - 4, area.getCentreY()))
                << button->getButtonText() << " has a face";
        }
    }
}

} // namespace
