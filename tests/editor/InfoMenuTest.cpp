// The information button's menu: entries, separators and ids as shown, and what choosing does;
// documents that no program opens, with real programs standing in for the desktop's.
#include "tests/editor/OnADisplay.h"
#include "tests/editor/ShellFixture.h"

#include "editor/shell/DocumentOpener.h"
#include "editor/shell/InfoMenu.h"
#include "editor/shell/MakerLinks.h"

namespace
{

using zv::xq::DocumentOpener;
using zv::xq::InfoMenu;
using zv::xq::MakerLinks;

// Small programs in a folder of the test's own: each is a shell script.
class Programs
{
public:
    // Creates the folder at once, so every later add() writes its script into a directory that
    // already exists.
    explicit Programs(const juce::File& folder_) : folder(folder_) { folder.createDirectory(); }

    // Writes the body under a shell interpreter line, marks the file executable and returns its
    // full path, ready to be listed as an opener. Each step is an EXPECT, so a failed write is
    // reported but the path is still returned.
    juce::String add(const char* name, const juce::String& body)
    {
        const auto file = folder.getChildFile(name);
        // No byte-order mark and "\n" line ends, so the interpreter line is the first thing in the
        // file.
        EXPECT_TRUE(file.replaceWithText("#!/bin/sh\n" + body + "\n", false, false, "\n"));
        EXPECT_TRUE(file.setExecutePermission(true));
        return file.getFullPathName();
    }

    // The path of a file named "missing" in the folder. No test here adds a program by that name,
    // so starting it fails.
    juce::String missing() const { return folder.getChildFile("missing").getFullPathName(); }

private:
    juce::File folder;
};

// Shared by the plain menu tests and by the display tests built on OnADisplay, which both wait on
// an opener the same way.
class InfoMenuFixture : public zv::test::ShellFixture
{
protected:
    // Runs the message loop until the opener has given up or succeeded and its answer, if any,
    // has run.
    static void waitForOpener(const DocumentOpener& opener)
    {
        // An ASSERT inside a helper only returns from the helper, so after a timeout the calling
        // test keeps running and its own checks report what went wrong.
        ASSERT_TRUE(pumpUntil([&] { return !opener.isTrying(); }, 60000));
        ASSERT_TRUE(runPostedMessages());
    }
};

class InfoMenuTest : public InfoMenuFixture
{
protected:
    InfoMenuTest()
    {
        // Both callbacks only record what they are given, so choosing an entry never launches
        // anything. toString(true) keeps the query, which the link test checks as "?x=1".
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
    // Constructed without the recursive flag, the iterator walks only the top level of the menu.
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

// The first block's ids trace as: disabled text 1, action 2, links 3 and 4. The first entry gets
// no separator even though it is disabled, and each enabled entry after it gets one.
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
    // clearItems() drops the earlier entries, so the ids start again at 1 for this menu.
    menu.addAction("Only", [&] { ++actions; });
    menu.addText("note");
    EXPECT_EQ(describe(menu.buildMenu()), juce::StringArray({"1 Only", "2 note (off)"}));
    // The handler is static and receives the menu as a pointer, as a popup callback would. Id 1
    // now names the action, because the ids were renumbered.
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

    // 0 is what a dismissed popup reports, 1 is the disabled text and 99 lies past the last id.
    // None of them may run an action or open anything.
    for (const int dismissed : {0, 1, 99})
        InfoMenu::menuItemChosen(dismissed, &menu);
    // A valid id with no menu must also do nothing.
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
    // The space in "Maker Data" appears as %20 in the address, so the expected string applies the
    // same replacement to the path.
    EXPECT_EQ(documents[0],
              "file://" + folder.getFullPathName().replace(" ", "%20") + "/corvane-manual.pdf");
    // Decoding the address must give back the same file, so the encoding loses nothing.
    EXPECT_EQ(juce::URL(documents[0]).getLocalFile(), folder.getChildFile("corvane-manual.pdf"));
}

TEST_F(InfoMenuTest, AddressesReachTheShellWithoutCharactersItWouldExpand)
{
    // Every character in this folder name changes a shell command line if it is left unescaped:
    // the quote, $( ), backticks, the backslash and the spaces.
    const auto folder = home.getFolder().getChildFile("a\"b $(touch x) `id` c\\d");
    menu.addLink("Manual", MakerLinks::getManual(folder, "Corvane"));
    menu.buildMenu();
    InfoMenu::menuItemChosen(1, &menu);
    ASSERT_EQ(documents.size(), 1);
    // Space is in the checked set too, so the address must carry all these characters encoded. The
    // next line proves it still decodes to the right file.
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
                // A 16 x 16 menu painted at scale 4 gives 64 x 64 pixels centred on (32, 32). A
                // radius of 24 stays inside the ring, and the middle band is columns 28 to 36.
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
    // Column 1 lies at the left edge of the image, where only the ring is drawn.
    EXPECT_GT(i.getPixelAt(1, 32).getAlpha(), 64) << "the ring";
    // In unscaled units this is (8, 5.75), the gap between the dot and the stem of the "i".
    EXPECT_EQ(i.getPixelAt(32, 23).getAlpha(), 0) << "the dot stands apart from the stem";
}

TEST_F(InfoMenuTest, ManualOfThePluginIsInTheMakersDataFolder)
{
    EXPECT_EQ(MakerLinks::getManual(processor).getLocalFile(),
              processor.getMakerDataFolder().getChildFile("corvane-manual.pdf"));
}

// Each program gets the document as its only argument; the next is tried while they fail.
TEST_F(InfoMenuTest, DocumentOpenerTellsOnlyWhenNoProgramTookTheDocument)
{
    Programs programs(home.getFolder().getChildFile("bin"));
    const auto received = home.getFolder().getChildFile("received");
    const auto fails = programs.add("fails", "exit 3");
    const auto takes =
        programs.add("takes", "printf '%s' \"$1\" > '" + received.getFullPathName() + "'");
    // Runs the viewer itself and ends with it.
    const auto stays = programs.add("stays", "sleep 3");

    // takenAfterMs is how long a started program must keep running to count as having taken the
    // document. At 300 ms "stays" (which sleeps 3 s) counts; at 60000 the other programs exit long
    // before it.
    struct Case
    {
        const char* what;
        juce::StringArray openers;
        int takenAfterMs;
        bool failed, received;
    };
    // "fails" exits with 3, so a missing program followed by two failures must report exactly one
    // failure, not one per program. In the third case "takes" exits successfully after writing, so
    // the last "fails" is never needed.
    const Case cases[]{
        {"none can be started", {programs.missing()}, 60000, true, false},
        {"each ends with an error", {programs.missing(), fails, fails}, 60000, true, false},
        {"a later one takes it", {fails, takes, fails}, 60000, false, true},
        {"one still running took it", {stays, fails}, 300, false, false},
    };
    const juce::String document = "file:///opt/maker/corvane-manual.pdf";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Deleted first, so a file written in an earlier case cannot count for this one.
        received.deleteFile();
        DocumentOpener opener(c.openers);
        opener.takenAfterMs = c.takenAfterMs;
        int failures = 0;
        opener.open(document, [&] { ++failures; });
        waitForOpener(opener);
        EXPECT_EQ(failures, c.failed ? 1 : 0);
        // printf '%s' adds no newline, so the file must hold exactly the address the program
        // received as $1.
        EXPECT_EQ(received.existsAsFile() ? received.loadFileAsString() : juce::String(),
                  c.received ? document : juce::String());
    }
}

// Where no program opens the manual, the user is told where it is, in a box whose path can be
// copied.
class InfoMenuOnADisplay : public zv::test::OnADisplay<InfoMenuFixture>
{
protected:
    std::unique_ptr<zv::xq::PluginEditor> editor = openEditor();
};

TEST_F(InfoMenuOnADisplay, ManualThatNoProgramOpensIsShownWithItsPathToCopy)
{
    Programs programs(home.getFolder().getChildFile("bin"));
    const auto folder = home.getFolder().getChildFile("Maker Data");
    const auto manual = folder.getChildFile("corvane-manual.pdf");
    auto& menu = editor->mainComponent->menuBar.infoMenu;
    // Neither opener can open anything, so every choice of the manual ends in the location box.
    menu.documentOpener.openers = {programs.missing(), programs.add("fails", "exit 4")};

    for (const bool installed : {true, false})
    {
        SCOPED_TRACE(installed ? "installed" : "missing");
        if (installed)
            ASSERT_TRUE(folder.createDirectory() && manual.replaceWithText("%PDF-1.7"));
        else
            ASSERT_TRUE(folder.deleteRecursively());
        // Rebuilding the menu on each pass keeps the manual at id 1.
        menu.clearItems();
        menu.addLink("Manual", MakerLinks::getManual(folder, "Corvane"));
        menu.buildMenu();
        InfoMenu::menuItemChosen(1, &menu);
        waitForOpener(menu.documentOpener);

        ASSERT_NE(menu.locationBox, nullptr);
        auto& box = *menu.locationBox;
        EXPECT_TRUE(box.isCurrentlyModal());
        // Title and message, as JUCE describes the box.
        EXPECT_EQ(box.getDescription(),
                  juce::String("Cannot open \"corvane-manual.pdf\". ") +
                      (installed ? "No program on this computer opened it. You find it here:"
                                 : "It is not installed. It belongs here:"));
        auto* path = box.getTextEditor("path");
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->getText(), manual.getFullPathName());
        EXPECT_TRUE(path->isReadOnly());
        // The field must be wider than the rendered path, so the whole path is visible without
        // scrolling.
        EXPECT_GT(path->getWidth(), path->getFont().getStringWidth(path->getText())) << "whole";
        // The whole path is already selected, so one copy takes all of it.
        EXPECT_EQ(path->getHighlightedText(), manual.getFullPathName()) << "ready to copy";
        if (installed)
            writeSnapshot(paint(box, 2.0f), "alert-document-location");
    }

    // The box goes with the window.
    const juce::Component::SafePointer<juce::AlertWindow> box(menu.locationBox);
    editor.reset();
    EXPECT_EQ(box, nullptr);
}

TEST(MakerLinks, ManualIsNamedAfterThePlugin)
{
    // The two examples show the file name as the plugin name lower-cased with its spaces removed,
    // followed by "-manual.pdf".
    EXPECT_EQ(MakerLinks::getManualFileName("Corvane"), "corvane-manual.pdf");
    EXPECT_EQ(MakerLinks::getManualFileName("Big Sub Two"), "bigsubtwo-manual.pdf");
    EXPECT_TRUE(MakerLinks::getWebsite().toString(false).startsWith("http"));
    EXPECT_TRUE(MakerLinks::getAccountPage().toString(false).startsWith("http"));
}

} // namespace
