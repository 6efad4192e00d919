// The main component base: header row layout, background and soft-bypass layer, the soft-bypass
// button, undo grouping by the timer, and snapshots of the shell for a person to look at.
#include "tests/editor/ShellFixture.h"
#include "tests/support/GuardedState.h"

#include "editor/look/Palette.h"

#include <algorithm>

namespace
{
using zv::test::guarded;

using zv::xq::IMainComponent;

class MainComponentTest : public zv::test::ShellFixture
{
protected:
    // The order matters: the editor must exist before main can point into it, and its timer is
    // stopped before any test body runs.
    void SetUp() override
    {
        editor = openEditor();
        main = editor->mainComponent.get();
        // The tests tick by hand: a tick of the window's own could undo what a test waits for
        // (the soft-bypass picture after a click with a modifier) inside one slice of the loop.
        main->stopTimer();
    }

    // main points into the editor, so it is invalid once this has run.
    void TearDown() override { editor.reset(); }

    // A product control, added after the base's children as a product adds its own.
    juce::Component& addProductControl()
    {
        // The fixture owns the control so it lives as long as the test's reference. Being added
        // last puts it above the base's own children.
        productControl = std::make_unique<juce::Component>();
        main->addAndMakeVisible(*productControl);
        return *productControl;
    }

    std::unique_ptr<zv::xq::PluginEditor> editor;
    IMainComponent* main = nullptr;
    std::unique_ptr<juce::Component> productControl;
};

juce::Colour over(juce::Colour top, juce::Colour bottom)
{
    // Composites top onto bottom; this gives the expected pixel where a translucent layer lies
    // over an opaque background.
    return bottom.overlaidWith(top);
}

bool near(juce::Colour a, juce::Colour b)
{
    // Allows 2 per colour channel for compositing rounding, while alpha must match exactly.
    return std::abs(a.getRed() - b.getRed()) <= 2 && std::abs(a.getGreen() - b.getGreen()) <= 2 &&
           std::abs(a.getBlue() - b.getBlue()) <= 2 && a.getAlpha() == b.getAlpha();
}

TEST_F(MainComponentTest, HeaderRowFollowsTheMenuBarWidth)
{
    struct Case
    {
        int menuBarWidth;
        juce::Rectangle<int> bar, softBypass;
    };
    // In both cases the bar ends at x 765 (345+420, 305+460). The button sits 30 left of the bar
    // (345-30=315, 305-30=275), and at y 23 = 16+(36-22)/2 it is centred on the bar's height.
    for (const auto& c : {Case{420, {345, 16, 420, 36}, {315, 23, 22, 22}},
                          Case{460, {305, 16, 460, 36}, {275, 23, 22, 22}}})
    {
        SCOPED_TRACE(c.menuBarWidth);
        main->menuBarWidth = c.menuBarWidth;
        // Setting the width does not lay anything out, so resized is called by hand.
        main->resized();
        EXPECT_EQ(main->menuBar.getBounds(), c.bar);
        EXPECT_EQ(main->softBypassButton.getBounds(), c.softBypass);
        EXPECT_EQ(main->overlay.getBounds(), main->getLocalBounds());
        // Unlike the header row, the update layer's bounds do not depend on the menu bar width.
        EXPECT_EQ(main->updateOverlay.getBounds(), juce::Rectangle<int>(0, 56, 765, 541));
    }
}

TEST_F(MainComponentTest, SoftBypassLayerCoversEverythingButItsButtonAfterATick)
{
    auto& control = addProductControl();
    control.setBounds(0, 100, 10, 10);
    // With bypass off, a tick leaves the layer hidden, so the background colour shows at a point
    // that no control covers.
    main->timerCallback();
    EXPECT_FALSE(main->overlay.isVisible());
    const auto background = zv::xq::palette::colour(5);
    EXPECT_EQ(paint(*main).getPixelAt(5, 300), background);

    processor.setSoftBypass(true); // as a host restore would, without a click
    // Only a tick brings the picture in line with the processor's flag.
    main->timerCallback();

    EXPECT_TRUE(main->overlay.isVisible());
    EXPECT_TRUE(main->softBypassButton.getToggleState());
    const auto& children = main->getChildren();
    // At least three children are needed to index size-2 and to compare against the menu bar and
    // the control.
    ASSERT_GE(children.size(), 3);
    // The order is: the button on top, the layer just beneath it, and the menu bar and product
    // control below. The layer blocks everything except its way out.
    EXPECT_EQ(children.getLast(), &main->softBypassButton);
    EXPECT_EQ(children[children.size() - 2], &main->overlay);
    EXPECT_LT(main->getIndexOfChildComponent(&main->menuBar),
              main->getIndexOfChildComponent(&main->overlay));
    EXPECT_LT(main->getIndexOfChildComponent(&control),
              main->getIndexOfChildComponent(&main->overlay));
    EXPECT_EQ(main->getComponentAt(5, 300), &main->overlay) << "the layer takes the clicks";
    EXPECT_EQ(main->getComponentAt(400, 30), &main->overlay) << "over the header bar too";
    EXPECT_EQ(main->getComponentAt(326, 34), &main->softBypassButton);

    const auto image = paint(*main);
    // The expected dim pixel is this translucent colour laid over the unbypassed background.
    const auto dimmed = over(juce::Colour(0xb2021929), background);
    EXPECT_TRUE(near(image.getPixelAt(5, 300), dimmed))
        << image.getPixelAt(5, 300).toDisplayString(true);
    // The way out of bypass stands out on the dimmed window at once.
    float brightest = 0.0f;
    const auto button = main->softBypassButton.getBounds();
    // Scans every pixel inside the button's bounds for the highest perceived brightness; a single
    // bright pixel is enough to pass.
    for (int y = button.getY(); y < button.getBottom(); ++y)
        for (int x = button.getX(); x < button.getRight(); ++x)
            brightest = std::max(brightest, image.getPixelAt(x, y).getPerceivedBrightness());
    EXPECT_GT(brightest, 0.8f);
    writeSnapshot(paint(*editor), "shell-soft-bypass-on");

    processor.setSoftBypass(false);
    main->timerCallback();
    EXPECT_FALSE(main->overlay.isVisible());
    EXPECT_FALSE(main->softBypassButton.getToggleState());
}

TEST_F(MainComponentTest, SoftBypassClickSetsThePluginUnlessAModifierIsHeld)
{
    using juce::ModifierKeys;
    // With any of these modifiers held, the click flips only the button's picture. The processor
    // stays unbypassed, and the next tick puts the picture back.
    for (const auto modifier : {ModifierKeys::shiftModifier, ModifierKeys::ctrlModifier,
                                ModifierKeys::altModifier, ModifierKeys::commandModifier})
    {
        SCOPED_TRACE(modifier);
        // This sets a global value, which is cleared again before the plain clicks below.
        ModifierKeys::currentModifiers = ModifierKeys(modifier);
        main->softBypassButton.triggerClick();
        // triggerClick posts the click, so the loop is pumped until the toggle appears.
        ASSERT_TRUE(pumpUntil([&] { return main->softBypassButton.getToggleState(); }));
        EXPECT_FALSE(guarded(processor).softBypass.get());
        main->timerCallback();
        EXPECT_FALSE(main->softBypassButton.getToggleState()) << "the tick restores the picture";
    }

    ModifierKeys::currentModifiers = {};
    main->softBypassButton.triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return guarded(processor).softBypass.get(); }));
    EXPECT_TRUE(processor.isSoftBypassed());
    main->timerCallback();
    EXPECT_TRUE(main->overlay.isVisible());

    // The second plain click turns bypass off, leaving the processor as the test found it.
    main->softBypassButton.triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return !guarded(processor).softBypass.get(); }));
}

TEST_F(MainComponentTest, OneDragIsOneUndoStep)
{
    bool held = false;
    // The timer asks this function whether a button is down, so each test controls the answer
    // through held.
    main->isAnyMouseButtonDown = [&] { return held; };
    auto drive = guarded(processor).valueTreeState.state.getChildWithProperty("id", "sub_drive_A");
    ASSERT_TRUE(drive.isValid());
    const auto original = drive.getProperty("value");

    // Written as the parameter state writes a moved control into the tree.
    const auto drag = [&](std::initializer_list<double> values)
    {
        held = true;
        for (const double value : values)
        {
            drive.setProperty("value", value, &guarded(processor).undoManager);
            main->timerCallback();
        }
        held = false;
        main->timerCallback();
    };

    // A first tick with no button down, so the timer starts from a released state.
    main->timerCallback();
    drag({10.0, 20.0, 30.0});
    drag({40.0, 50.0});

    // The first undo returns to 30, where the first drag ended, and the second to the original.
    // canUndo being false then proves each drag made exactly one step.
    EXPECT_TRUE(guarded(processor).undoManager.undo());
    EXPECT_EQ(static_cast<double>(drive.getProperty("value")), 30.0);
    EXPECT_TRUE(guarded(processor).undoManager.undo());
    EXPECT_EQ(drive.getProperty("value"), original);
    EXPECT_FALSE(guarded(processor).undoManager.canUndo());
}

TEST_F(MainComponentTest, LogoIsDrawnOverTheProductControls)
{
    auto& control = addProductControl();
    control.setBounds(0, 0, 300, 60);
    // A black child fills the whole control, so any non-black pixel over it was painted later, by
    // the base.
    struct Opaque : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    } opaque;
    control.addAndMakeVisible(opaque);
    opaque.setBounds(control.getLocalBounds());

    const auto image = paint(*main);
    int lit = 0;
    // More than 200 non-black pixels inside this region count as the logo being visible.
    for (int y = 16; y < 48; ++y)
        for (int x = 16; x < 227; ++x)
            lit += image.getPixelAt(x, y) != juce::Colours::black ? 1 : 0;
    EXPECT_GT(lit, 200) << "the logo shows above a black control";
    // These points lie outside the scanned region, above, to the right and below. They stay black,
    // so the base paints only the logo there and not a whole strip.
    for (const auto& [x, y] : {std::pair{8, 8}, std::pair{240, 30}, std::pair{100, 52}})
        EXPECT_EQ(image.getPixelAt(x, y), juce::Colours::black) << x << "," << y;
}

} // namespace
