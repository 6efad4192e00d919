// The editor shell: window size from the stored width, limits, scaling of the main component, the
// width stored on close, and the product's colours on the default look and feel.
#include "tests/editor/ShellFixture.h"

#include "editor/look/LookAndFeel_Global.h"

#include <optional>

namespace
{

using zv::xq::IMainComponent;
using zv::xq::LookAndFeel_Global;
using zv::xq::PluginEditor;

// Adds nothing to ShellFixture; the tests below reach openEditor, settings and processor through
// it.
class PluginEditorTest : public zv::test::ShellFixture
{
};

// A main component of a chosen size whose controls answer a chosen parameter index.
class ProbeMainComponent : public IMainComponent
{
public:
    // The size is set in the constructor, so an editor handed this component by setMainComponent
    // already sees it at that size and takes it as the design size (300 by 200 in the tests
    // below).
    ProbeMainComponent(zv::xq::IPlugin& plugin, int width, int height, int index)
        : IMainComponent(plugin), answer(index)
    {
        setSize(width, height);
    }
    ~ProbeMainComponent() override = default;

    // Gives the same index for any control, so a test can feed in a negative value and check that
    // the editor never passes on anything below -1.
    int getControlParameterIndex(juce::Component&) override { return answer; }

    int answer;
};

// With nothing stored, the window opens at the design size of 765 by 597. Its limits are two
// thirds of that (510 by 398) and twice that (1530 by 1194).
TEST_F(PluginEditorTest, OpensAtTheDesignSizeWithLimitsAndAFixedAspectRatio)
{
    const auto editor = openEditor();
    ASSERT_NE(editor->mainComponent, nullptr);
    EXPECT_EQ(editor->getWidth(), 765);
    EXPECT_EQ(editor->getHeight(), 597);
    EXPECT_EQ(editor->designWidth, 765.0f);
    EXPECT_EQ(editor->designHeight, 597.0f);

    const auto* constrainer = editor->getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    EXPECT_EQ(constrainer->getMinimumWidth(), 510);
    EXPECT_EQ(constrainer->getMinimumHeight(), 398);
    EXPECT_EQ(constrainer->getMaximumWidth(), 1530);
    EXPECT_EQ(constrainer->getMaximumHeight(), 1194);
    // The ratio is worked out in float before widening, because designWidth and designHeight are
    // floats, so the double comparison matches exactly.
    EXPECT_DOUBLE_EQ(constrainer->getFixedAspectRatio(), static_cast<double>(765.0f / 597.0f));
    EXPECT_TRUE(editor->isResizable());
    EXPECT_NE(editor->resizableCorner, nullptr);
    // At the design size no scaling is needed, so the transform stays the identity.
    EXPECT_TRUE(editor->mainComponent->getTransform().isIdentity());
}

TEST_F(PluginEditorTest, StoredWidthSizesTheWindowAndScalesTheMainComponent)
{
    settings().setValue("UIWidth", 1000);
    const auto editor = openEditor();
    EXPECT_EQ(editor->getWidth(), 1000);
    EXPECT_EQ(editor->getHeight(), 780); // 1000 / (765 / 597), truncated

    // The main component keeps its design size and is drawn through the scale.
    auto& main = *editor->mainComponent;
    EXPECT_EQ(main.getBounds(), juce::Rectangle<int>(0, 0, 765, 597));
    // The design-size corner maps onto the window corner, which shows that x and y are scaled on
    // their own. x scales by 1000/765 and y by 780/597; one shared factor would put y near 780.39
    // and fail the 0.01 tolerance.
    const auto corner = juce::Point<float>(765.0f, 597.0f).transformedBy(main.getTransform());
    EXPECT_NEAR(corner.x, 1000.0f, 0.01f);
    EXPECT_NEAR(corner.y, 780.0f, 0.01f);

    // A zero-width window leaves the main component unscaled instead of scaling it by zero.
    editor->setSize(0, 0);
    EXPECT_TRUE(main.getTransform().isIdentity()) << "a window of width 0 shows it unscaled";
}

TEST_F(PluginEditorTest, WidthIsStoredOnCloseAndRestoredByTheNextEditor)
{
    {
        const auto editor = openEditor();
        // 900 / (765/597) is about 702.4, which the editor cuts to 702. The width is written when
        // the editor is destroyed at the end of this block, and it is stored as the text "900".
        editor->setSize(900, 702);
    }
    EXPECT_EQ(settings().getValue("UIWidth"), "900");

    const auto editor = openEditor();
    EXPECT_EQ(editor->getWidth(), 900);
    EXPECT_EQ(editor->getHeight(), 702);
}

// JUCE's LV2 helper makes an editor at build time and deletes it unseen: a width nobody chose is
// not stored (it used to write 765 into the user's settings on every build).
TEST_F(PluginEditorTest, AnEditorClosedAtTheWidthItOpenedAtStoresNoWidth)
{
    // Destroyed at once at its opening width of 765, so nothing is written.
    openEditor().reset();
    EXPECT_FALSE(settings().containsKey("UIWidth"));

    settings().setValue("UIWidth", 1000);
    {
        const auto editor = openEditor();
        // The window opened at the stored 1000. Going back to 765 is a change the user made, so it
        // is stored even though it equals the design width: the check compares against the opening
        // width, not the design width.
        editor->setSize(765, 597);
    }
    EXPECT_EQ(settings().getValue("UIWidth"), "765") << "a width the user chose is stored";
}

TEST_F(PluginEditorTest, BadStoredWidthsOpenAtTheDesignSize)
{
    // Text that is not a plain number, zero, negatives, values outside 510 to 1530, trailing junk,
    // inf and nan all fall back to the design width. The limits 510 and 1530 themselves are kept,
    // surrounding spaces are trimmed, and fractions are cut (900.7 gives 900).
    const std::vector<std::pair<const char*, std::optional<int>>> cases{{"abc", std::nullopt},
                                                                        {"0", std::nullopt},
                                                                        {"-5", std::nullopt},
                                                                        {"100000", std::nullopt},
                                                                        {"", std::nullopt},
                                                                        {"509", std::nullopt},
                                                                        {"1531", std::nullopt},
                                                                        {"12abc", std::nullopt},
                                                                        {"1.2.3", std::nullopt},
                                                                        {"inf", std::nullopt},
                                                                        {"nan", std::nullopt},
                                                                        {".", std::nullopt},
                                                                        {"510", 510},
                                                                        {"1530", 1530},
                                                                        {" 1000 ", 1000},
                                                                        {"900.7", 900}};

    for (const auto& [stored, expectedWidth] : cases)
    {
        SCOPED_TRACE(stored);
        settings().setValue("UIWidth", juce::String(stored));
        const auto editor = openEditor();
        // A rejected value should open at the design width of 765.
        const int width = expectedWidth.value_or(765);
        EXPECT_EQ(editor->getWidth(), width);
        EXPECT_EQ(editor->getHeight(),
                  static_cast<int>(static_cast<float>(width) / (765.0f / 597.0f)));
    }
}

// A host may give the window an area of any shape (JUCE's LV2 and VST3 wrappers pass it on through
// setBoundsConstrained): the editor takes the largest size in its proportions inside it, within
// its limits, rather than one scaled from the width alone and cut off.
TEST_F(PluginEditorTest, FillsAHostsAreaInsideItKeepingItsProportions)
{
    struct Case
    {
        int width, height, expectedWidth, expectedHeight;
    };
    // For 1600 by 700, the height is the tighter side: 700 × 765/597 ≈ 897. For 800 by 1200, the
    // width is: 800 × 597/765 ≈ 624. Areas outside the limits end at the minimum or maximum size.
    const Case cases[] = {
        {1600, 700, 897, 700},                           // the height decides
        {1700, 1125, 1442, 1125}, {800, 1200, 800, 624}, // the width decides
        {1020, 796, 1020, 796},                          // in proportion: as given
        {300, 200, 510, 398},                            // below the limits: two thirds
        {4000, 4000, 1530, 1194},                        // beyond them: twice
    };
    const auto editor = openEditor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.width) + " x " + juce::String(c.height));
        editor->setBoundsConstrained({0, 0, c.width, c.height});
        EXPECT_EQ(editor->getWidth(), c.expectedWidth);
        EXPECT_EQ(editor->getHeight(), c.expectedHeight);
    }
}

TEST_F(PluginEditorTest, MainComponentResizedByItselfResetsDesignSizeAndKeepsTheWidth)
{
    // Built directly around a 300 by 200 probe, so the editor takes its design size from that
    // component.
    PluginEditor editor(processor);
    editor.setMainComponent(new ProbeMainComponent(processor, 300, 200, -1));
    EXPECT_EQ(editor.getBounds().getWidth(), 300);

    // After the main component resizes itself to 400 by 100, the editor adopts that as its design
    // size and a ratio of 4. It keeps the window width of 450 and works out a height of 450 / 4 =
    // 112.5, cut to 112.
    editor.setSize(450, 300);
    editor.mainComponent->setSize(400, 100);
    EXPECT_EQ(editor.designWidth, 400.0f);
    EXPECT_EQ(editor.designHeight, 100.0f);
    EXPECT_EQ(editor.getWidth(), 450);
    EXPECT_EQ(editor.getHeight(), 112);
    EXPECT_DOUBLE_EQ(editor.getConstrainer()->getFixedAspectRatio(), 4.0);
}

TEST_F(PluginEditorTest, ControlParameterIndexComesFromTheMainComponentNeverBelowMinusOne)
{
    // An answer of -7 is raised to -1, while -1 and 3 pass through unchanged.
    for (const auto& [answer, expected] :
         std::vector<std::pair<int, int>>{{-1, -1}, {-7, -1}, {3, 3}})
    {
        PluginEditor editor(processor);
        juce::Component control;
        // With no main component set yet, every control maps to -1.
        EXPECT_EQ(editor.getControlParameterIndex(control), -1) << "no main component";
        editor.setMainComponent(new ProbeMainComponent(processor, 300, 200, answer));
        EXPECT_EQ(editor.getControlParameterIndex(control), expected);
    }

    const auto editor = openEditor();
    // The soft bypass button of the real main component is tied to no parameter.
    EXPECT_EQ(editor->getControlParameterIndex(editor->mainComponent->softBypassButton), -1);
}

TEST_F(PluginEditorTest, EveryNewEditorInstallsItsLookAndFeelWithTheProductColours)
{
    // Each entry pairs a colour id with the ARGB value the product look and feel must give it. A
    // value of zero is fully transparent.
    const std::vector<std::pair<int, juce::uint32>> table{
        {juce::Slider::thumbColourId, 0xffbf0009},
        {LookAndFeel_Global::accentColourId, 0xffbf0009},
        {LookAndFeel_Global::accentEndColourId, 0xffff5400},
        {LookAndFeel_Global::outlineColourId, 0x00000000},
        {juce::TextButton::textColourOnId, 0xffbf0009},
        {juce::TextButton::textColourOffId, 0x99ffffff},
        {juce::DrawableButton::backgroundColourId, 0x00000000},
        {juce::DrawableButton::backgroundOnColourId, 0x00000000},
        {juce::Label::backgroundColourId, 0xff01111d}};

    // Holds the address of the previous opening's look and feel, so each new editor can be shown
    // to install a different instance.
    juce::LookAndFeel* previous = nullptr;
    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE(opening);
        const auto editor = openEditor();
        auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
        EXPECT_NE(dynamic_cast<LookAndFeel_Global*>(&lookAndFeel), nullptr);
        EXPECT_NE(&lookAndFeel, previous) << "a new look and feel for every opening";
        // The editor draws with the same instance that it installed as the default.
        EXPECT_EQ(&editor->getLookAndFeel(), &lookAndFeel);
        for (const auto& [id, argb] : table)
            EXPECT_EQ(lookAndFeel.findColour(id).getARGB(), argb) << std::hex << id;
        previous = &lookAndFeel;
    }
}

} // namespace
