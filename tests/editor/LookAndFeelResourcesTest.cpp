// The look and feel's resources: colour table, typefaces and images.
#include "tests/editor/EditorFixture.h"

#include "editor/look/Palette.h"

#include "BinaryData.h"

namespace
{

using zv::xq::LookAndFeel_Global;

// An empty subclass, so these tests run under their own suite name with the lookAndFeel that
// EditorFixture provides.
class LookAndFeelResources : public zv::test::EditorFixture
{
};

TEST_F(LookAndFeelResources, ColourTableReadsBackInOrder)
{
    // Each pair is a colour id and the ARGB word that findColour must return for it. getARGB also
    // compares alpha, so a transparent entry such as 0x00ffffff does not match 0x00000000.
    const std::vector<std::pair<int, juce::uint32>> table{
        {LookAndFeel_Global::accentColourId, 0xffd22c24},
        {LookAndFeel_Global::accentEndColourId, 0xffff4500},
        {LookAndFeel_Global::outlineColourId, 0x00ffffff},
        {LookAndFeel_Global::panelBackgroundColourId, 0xff02243b},
        {juce::Label::textColourId, 0xffd3d3d3},
        {juce::Label::backgroundColourId, 0x00000000},
        {juce::Label::outlineWhenEditingColourId, 0x00ffffff},
        {juce::Label::backgroundWhenEditingColourId, 0x00000000},
        {juce::Label::textWhenEditingColourId, 0xffd3d3d3},
        {juce::ToggleButton::textColourId, 0xffd3d3d3},
        {juce::TabbedComponent::backgroundColourId, 0x00000000},
        {juce::TabbedComponent::outlineColourId, 0xffffffff},
        {juce::TabbedButtonBar::tabTextColourId, 0xff9ea3a7},
        {juce::TabbedButtonBar::frontTextColourId, 0xff011625},
        {juce::TabbedButtonBar::tabOutlineColourId, 0xff2b4759},
        {juce::TabbedButtonBar::frontOutlineColourId, 0xffffffff},
        {juce::PopupMenu::backgroundColourId, 0xff223039},
        {juce::PopupMenu::textColourId, 0xffffffff},
        {juce::PopupMenu::highlightedBackgroundColourId, 0xff4e5961},
        {juce::PopupMenu::highlightedTextColourId, 0xff021928},
        {juce::Slider::trackColourId, 0x334f81a3},
        {juce::Slider::thumbColourId, 0xffffffff},
        {juce::Slider::textBoxBackgroundColourId, 0xff021929},
        {juce::Slider::textBoxOutlineColourId, 0x00ffffff},
        {juce::Slider::textBoxTextColourId, 0xffd3d3d3},
        {juce::Slider::textBoxHighlightColourId, 0xff708090},
        {juce::CaretComponent::caretColourId, 0xff708090},
        {juce::TextButton::buttonColourId, 0x00000000},
        {juce::TextButton::buttonOnColourId, 0x00000000},
        {juce::TextButton::textColourOffId, 0x99ffffff},
        {juce::TextButton::textColourOnId, 0xffd22c24},
        {juce::TextEditor::backgroundColourId, 0xff021929},
        {juce::TextEditor::textColourId, 0xffffffff},
        {juce::HyperlinkButton::textColourId, 0xffffffff},
    };
    // The loop uses an index so that a failure names its entry by a one-based position: the fifth
    // pair reports "entry 5".
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(lookAndFeel->findColour(table[i].first).getARGB(), table[i].second)
            << "entry " << i + 1;
}

TEST_F(LookAndFeelResources, ButtonOnTextKeepsTheAccentItWasBuiltWith)
{
    // The accent is changed after construction. The on-text colour must still be the 0xffd22c24 it
    // was built with, not follow the new 0xffbf0009.
    lookAndFeel->setColour(LookAndFeel_Global::accentColourId, juce::Colour(0xffbf0009));
    EXPECT_EQ(lookAndFeel->findColour(juce::TextButton::textColourOnId).getARGB(), 0xffd22c24u);

    // A button with no colour of its own reads it through its look and feel.
    juce::TextButton button;
    // The button sets no colour of its own, so its lookup falls through to this look and feel's
    // colour table.
    button.setLookAndFeel(lookAndFeel);
    EXPECT_EQ(button.findColour(juce::TextButton::textColourOnId).getARGB(), 0xffd22c24u);
    button.setLookAndFeel(nullptr);
}

TEST_F(LookAndFeelResources, PaletteHoldsItsTwentyThreeColours)
{
    // This is an ASSERT rather than an EXPECT: with fewer than 23 entries, the index 22 read below
    // would be out of range, so the test stops here.
    ASSERT_EQ(zv::xq::palette::size, 23u);
    // The test samples the first, middle and last indices (0, 12 and 22) of the 23 entries.
    EXPECT_EQ(zv::xq::palette::colour(0).getARGB(), 0xff7b2168u);
    EXPECT_EQ(zv::xq::palette::colour(12).getARGB(), 0xff233743u);
    EXPECT_EQ(zv::xq::palette::colour(22).getARGB(), 0xff01111du);
}

TEST_F(LookAndFeelResources, UnnamedFontsResolveToTheEmbeddedFace)
{
    const auto ours = lookAndFeel->getTypefaces().sansBold;
    // This guards the dereference in getName on the next line.
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(ours->getName(), "Inter");

    // All three fonts name no face: an explicit bold, a plain one and a boldened default. Each
    // must resolve to the same sansBold pointer, so even a plain request gets the bold face.
    for (const auto& font :
         {juce::Font(14.0f, juce::Font::bold), juce::Font(14.0f), juce::Font().boldened()})
        EXPECT_EQ(font.getTypefacePtr(), ours) << font.toString();
    // A named face is left to the system.
    EXPECT_NE(juce::Font("Alternate", 14.0f, juce::Font::plain).getTypefacePtr(), ours);
}

TEST_F(LookAndFeelResources, LookAndFeelObjectsShareOneTypefaceSet)
{
    // The count is read before the second look and feel exists. An unchanged count afterwards
    // proves it reused the set instead of building one.
    const int before = zv::xq::Typefaces::constructionCount();
    auto* second = new LookAndFeel_Global();
    // Equal addresses mean both objects hold one set, not two copies of it.
    EXPECT_EQ(&second->getTypefaces(), &lookAndFeel->getTypefaces());
    EXPECT_EQ(zv::xq::Typefaces::constructionCount(), before);
    // Deleting the second object must not free the set while lookAndFeel still uses it; the check
    // after this line relies on that.
    delete second;
    // The set outlives one look and feel while another holds it.
    EXPECT_NE(lookAndFeel->getTypefaces().sansBold, nullptr);
}

TEST_F(LookAndFeelResources, ImagesHaveTheirSizes)
{
    // Each tuple holds a label, an image, the expected width and the expected height; the label is
    // attached to every failure message.
    const std::vector<std::tuple<const char*, juce::Image, int, int>> images{
        {"value tag", lookAndFeel->valueTagImage, 164, 61},
        {"bubble", lookAndFeel->bubbleImage, 195, 113},
        {"tick box", lookAndFeel->tickBoxImage, 89, 89},
        {"ticked box", lookAndFeel->tickedBoxImage, 89, 89},
    };
    for (const auto& [name, image, w, h] : images)
    {
        // This is checked first, because an invalid image reports zero sizes and would otherwise
        // show up only as a size mismatch.
        EXPECT_TRUE(image.isValid()) << name;
        EXPECT_EQ(image.getWidth(), w) << name;
        EXPECT_EQ(image.getHeight(), h) << name;
    }
}

} // namespace

namespace
{

// The images are drawn by our own tool at build time: two runs give the same bytes, and those
// are the bytes the editor embeds.
TEST(EmbeddedImages, DrawingToolIsReproducible)
{
    // Starts the tool with an output folder and the font path, then drains its output until it
    // ends so the exit code is final. A failure is recorded but does not stop the lambda.
    const auto runInto = [](const juce::File& folder)
    {
        juce::ChildProcess tool;
        EXPECT_TRUE(tool.start(juce::StringArray{CORVANE_IMAGES_TOOL, folder.getFullPathName(),
                                                 CORVANE_SANS_BOLD_FONT}));
        tool.readAllProcessOutput();
        EXPECT_EQ(tool.getExitCode(), 0u);
    };
    // Each TemporaryFile gives a distinct path that the tool fills as a folder, so two runs cannot
    // overwrite each other.
    const juce::TemporaryFile first, second;
    runInto(first.getFile());
    runInto(second.getFile());

    // Four of the tool's outputs are paired with the bytes compiled into BinaryData.
    const std::pair<const char*, std::pair<const char*, int>> embedded[]{
        {"logo", {BinaryData::logo_png, BinaryData::logo_pngSize}},
        {"link_on", {BinaryData::link_on_png, BinaryData::link_on_pngSize}},
        {"soft_bypass_off", {BinaryData::soft_bypass_off_png, BinaryData::soft_bypass_off_pngSize}},
        {"update", {BinaryData::update_png, BinaryData::update_pngSize}},
    };
    for (const auto& [name, data] : embedded)
    {
        juce::MemoryBlock a, b;
        // ASSERT so that a missing file ends the test before an empty block is compared.
        ASSERT_TRUE(first.getFile().getChildFile(juce::String(name) + ".png").loadFileAsData(a));
        ASSERT_TRUE(second.getFile().getChildFile(juce::String(name) + ".png").loadFileAsData(b));
        EXPECT_EQ(a, b) << name;
        // The embedded copy must match byte for byte; its size is stored as an int, hence the
        // cast.
        EXPECT_EQ(a, juce::MemoryBlock(data.first, static_cast<size_t>(data.second))) << name;
    }
    // Twelve files are expected, so the tool writes more images than the four compared above.
    EXPECT_EQ(first.getFile().getNumberOfChildFiles(juce::File::findFiles), 12);
    // The folders hold files, so they are removed recursively here rather than left for the
    // TemporaryFile objects.
    first.getFile().deleteRecursively();
    second.getFile().deleteRecursively();
}

} // namespace
