// The information button's menu: entries, separators and ids as shown, and what choosing does.
#include "tests/editor/EditorFixture.h"

#include "editor/shell/InfoMenu.h"
#include "editor/shell/MakerLinks.h"

namespace
{

using zv::xq::InfoMenu;
using zv::xq::MakerLinks;

class InfoMenuTest : public zv::test::EditorFixture
{
protected:
    InfoMenuTest()
    {
        menu.openDocument = [this](const juce::String& document) { documents.add(document); };
        menu.openInBrowser = [this](const juce::URL& address)
        { pages.add(address.toString(true)); };
    }

    InfoMenu menu{nullptr};
    juce::StringArray documents, pages;
};

// The shown menu as lines: "---" for a separator, "id text" with "(off)" for disabled entries.
juce::StringArray describe(const juce::PopupMenu& popup)
{
    juce::StringArray lines;
    for (juce::PopupMenu::MenuItemIterator it(popup); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            lines.add("---");
        else
            lines.add(juce::String(item.itemID) + " " + item.text +
                      (item.isEnabled ? "" : " (off)"));
    }
    return lines;
}

TEST_F(InfoMenuTest, SeparatorsComeBeforeEnabledEntriesOnlyAndIdsFollowPositions)
{
    int actions = 0;
    menu.addText("v1.8");
    menu.addAction(juce::CharPointer_UTF8("Check for Updates\xe2\x80\xa6"), [&] { ++actions; });
    menu.addLink("Website", MakerLinks::getWebsite());
    menu.addLink("Manual", MakerLinks::getManual(juce::File("/opt/maker"), "Corvane"));

    juce::StringArray expected{"1 v1.8 (off)", "---"};
    expected.add(juce::CharPointer_UTF8("2 Check for Updates\xe2\x80\xa6"));
    expected.addArray({"---", "3 Website", "---", "4 Manual"});
    EXPECT_EQ(describe(menu.buildMenu()), expected);

    // An enabled first entry gets no separator above it; ids are renumbered on every showing.
    menu.clearItems();
    menu.addAction("Only", [&] { ++actions; });
    menu.addText("note");
    EXPECT_EQ(describe(menu.buildMenu()), juce::StringArray({"1 Only", "2 note (off)"}));
    InfoMenu::menuItemChosen(1, &menu);
    EXPECT_EQ(actions, 1);
}

TEST_F(InfoMenuTest, ChoosingRunsTheActionOrOpensTheLinkAndDismissingDoesNothing)
{
    const auto folder = home.getFolder().getChildFile("Maker Data");
    int actions = 0;
    menu.addText("v1.8");
    menu.addAction("Check", [&] { ++actions; });
    menu.addLink("Website", juce::URL("https://example.com/page?x=1"));
    menu.addLink("Manual", MakerLinks::getManual(folder, "Corvane"));
    menu.buildMenu();

    for (const int dismissed : {0, 1, 99})
        InfoMenu::menuItemChosen(dismissed, &menu);
    InfoMenu::menuItemChosen(2, nullptr);
    EXPECT_EQ(actions, 0);
    EXPECT_TRUE(documents.isEmpty() && pages.isEmpty());

    InfoMenu::menuItemChosen(2, &menu);
    EXPECT_EQ(actions, 1);
    InfoMenu::menuItemChosen(3, &menu);
    EXPECT_EQ(pages, juce::StringArray({"https://example.com/page?x=1"}));

    // The manual goes to the desktop's opener as a "file:" document, never as a path to run.
    InfoMenu::menuItemChosen(4, &menu);
    ASSERT_EQ(documents.size(), 1);
    EXPECT_EQ(documents[0],
              "file://" + folder.getFullPathName().replace(" ", "%20") + "/corvane-manual.pdf");
    EXPECT_EQ(juce::URL(documents[0]).getLocalFile(), folder.getChildFile("corvane-manual.pdf"));
}

TEST_F(InfoMenuTest, AddressesReachTheShellWithoutCharactersItWouldExpand)
{
    const auto folder = home.getFolder().getChildFile("a\"b $(touch x) `id` c\\d");
    menu.addLink("Manual", MakerLinks::getManual(folder, "Corvane"));
    menu.buildMenu();
    InfoMenu::menuItemChosen(1, &menu);
    ASSERT_EQ(documents.size(), 1);
    EXPECT_FALSE(documents[0].containsAnyOf("\"$`\\ ")) << documents[0];
    EXPECT_EQ(juce::URL(documents[0]).getLocalFile(), folder.getChildFile("corvane-manual.pdf"));
}

TEST_F(InfoMenuTest, CaptionIDrawsTwoStrokesAnyOtherCaptionDrawsText)
{
    menu.setSize(16, 16);
    menu.setCaption("i");
    const auto i = paint(menu, 4.0f);
    menu.setCaption("?");
    const auto question = paint(menu, 4.0f);

    // Inside the ring the "i" lights only its middle column; the "?" is drawn beside it too.
    const auto litInside = [](const juce::Image& image, bool middle)
    {
        int count = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const bool inside = juce::square(x - 32) + juce::square(y - 32) < juce::square(24);
                const bool inMiddle = std::abs(x - 32) <= 4;
                if (inside && inMiddle == middle && image.getPixelAt(x, y).getAlpha() > 128)
                    ++count;
            }
        return count;
    };
    EXPECT_GT(litInside(i, true), 60);
    EXPECT_EQ(litInside(i, false), 0);
    EXPECT_GT(litInside(question, false), 20);
    EXPECT_GT(i.getPixelAt(1, 32).getAlpha(), 64) << "the ring";
    EXPECT_EQ(i.getPixelAt(32, 23).getAlpha(), 0) << "the dot stands apart from the stem";
}

TEST_F(InfoMenuTest, ManualOfThePluginIsInTheMakersDataFolder)
{
    EXPECT_EQ(MakerLinks::getManual(processor).getLocalFile(),
              processor.getMakerDataFolder().getChildFile("corvane-manual.pdf"));
}

TEST(MakerLinks, ManualIsNamedAfterThePlugin)
{
    EXPECT_EQ(MakerLinks::getManualFileName("Corvane"), "corvane-manual.pdf");
    EXPECT_EQ(MakerLinks::getManualFileName("Big Sub Two"), "bigsubtwo-manual.pdf");
    EXPECT_TRUE(MakerLinks::getWebsite().toString(false).startsWith("http"));
    EXPECT_TRUE(MakerLinks::getAccountPage().toString(false).startsWith("http"));
}

} // namespace
