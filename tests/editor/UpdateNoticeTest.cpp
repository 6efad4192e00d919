// The update check as the editor runs it: the fetch off the message thread, the notice filled
// from the stored answer, the two message boxes, and an answer that arrives after the editor
// closed.
#include "tests/editor/ShellFixture.h"

#include "editor/shell/MakerLinks.h"
#include "editor/shell/UpdateOverlay.h"
#include "tests/editor/SilentUpdateList.h"
#include "tests/support/LoopbackHttpServer.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

using zv::xq::IMainComponent;
using zv::xq::UpdateOverlay;
using Answer = IMainComponent::UpdateAnswer;

// One recorded call of the main component's showMessageBox hook, kept so a test can check which
// box a check would have shown without opening a dialog.
struct MessageBoxCall
{
    juce::MessageBoxIconType icon;
    juce::String title, message;
};

// Each test gets a freshly opened editor whose message boxes are recorded rather than shown, plus
// a hidden component named as the header's update button, which tests read to see whether a check
// showed or hid it.
class UpdateNoticeTest : public zv::test::ShellFixture
{
protected:
    void SetUp() override
    {
        editor = openEditor();
        main = editor->mainComponent.get();
        // Replaced before any check runs, so no test waits on a modal dialog; boxes are appended
        // in the order they are asked for.
        main->showMessageBox = [this](juce::MessageBoxIconType icon, const juce::String& title,
                                      const juce::String& message) {
            boxes.push_back({icon, title, message});
        };
        // The header bar's update button, found by its name.
        updateButton.setName("button update");
        // addChildComponent leaves the button hidden, so finding it visible afterwards shows that
        // the check made it so.
        main->menuBar.addChildComponent(updateButton);
    }

    // The closing test resets the editor itself; reset on an already empty pointer does nothing.
    void TearDown() override { editor.reset(); }

    // Runs a check whose fetch answers as given, on a worker thread, and waits for its display.
    void check(Answer answer)
    {
        // The cancel flag is ignored here; the hook only records which thread ran it and returns
        // the fixed answer.
        main->fetchUpdate = [this, answer](const std::atomic<bool>&)
        {
            fetchedOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            return answer;
        };
        // runUpdateCheck returns at once; pumpUntil runs the message loop until the running flag
        // clears, and ASSERT ends the test if it never does.
        main->runUpdateCheck();
        ASSERT_TRUE(pumpUntil([&] { return !main->isUpdateCheckRunning(); }));
        // The flag starts true, so a fetch that never ran also fails this expectation.
        EXPECT_FALSE(fetchedOnMessageThread);
    }

    void storeAnswer(const juce::String& version, const juce::String& notes)
    {
        // The notes are stored Base64-encoded, the form decodeReleaseNotes reads back below.
        settings().setValue("lastversion", version);
        settings().setValue("releasenotes", juce::Base64::toBase64(notes));
    }

    std::unique_ptr<zv::xq::PluginEditor> editor;
    IMainComponent* main = nullptr;
    juce::Component updateButton;
    std::vector<MessageBoxCall> boxes;
    // Atomic because the worker thread writes it while the message thread reads it.
    std::atomic<bool> fetchedOnMessageThread{true};
};

TEST_F(UpdateNoticeTest, NewerVersionShowsTheNoticeFromTheStoredAnswer)
{
    storeAnswer("1.9", "one<br>two");
    // By the message-box cases below, the first field set means a newer version and the second a
    // network failure; this answer is the newer-version one.
    check({true, false});

    auto& notice = main->updateOverlay;
    EXPECT_TRUE(notice.isVisible());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(updateButton.isVisible());
    EXPECT_EQ(notice.introLabel->getText(), "An update is available: version 1.9 (you have 1.8)");
    // The stored "<br>" comes back as a newline in both the editor and the kept notes.
    EXPECT_EQ(notice.notesEditor->getText(), "one\ntwo");
    EXPECT_EQ(notice.releaseNotes, "one\ntwo");
    EXPECT_EQ(notice.installedVersion, "1.8");
    EXPECT_EQ(notice.availableVersion, "1.9");

    // Below the header row, in the main component's coordinates and in its own.
    EXPECT_EQ(notice.getBounds(), juce::Rectangle<int>(0, 56, 765, 541));
    EXPECT_EQ(notice.introLabel->getBounds(), juce::Rectangle<int>(25, 30, 715, 20));
    EXPECT_EQ(notice.notesEditor->getBounds(), juce::Rectangle<int>(25, 60, 715, 200));
    EXPECT_EQ(notice.websiteButton->getBounds(), juce::Rectangle<int>(25, 270, 715, 24));
    EXPECT_EQ(notice.hideButton->getBounds(), juce::Rectangle<int>(25, 304, 715, 24));
    // The hide button's bottom is 304 + 24 = 328 in the notice, plus the notice's y of 56 gives
    // 384 in the main component.
    EXPECT_EQ(notice.hideButton->getBottom() + notice.getY(), 384);

    // Above the product's controls, below the soft-bypass layer once the timer has run.
    main->timerCallback();
    const auto& children = main->getChildren();
    EXPECT_EQ(children.indexOf(&notice), children.size() - 3);
    writeSnapshot(paint(*editor), "shell-update-notice");

    EXPECT_TRUE(notice.notesEditor->isReadOnly());
    // After a hide, a new check must show the notice again, so hiding is not remembered across
    // checks.
    notice.hideButton->triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return !notice.isVisible(); }));
    check({true, false});
    EXPECT_TRUE(notice.isVisible()) << "a later check shows it again";
}

TEST_F(UpdateNoticeTest, NoNewerVersionOrNoNetworkShowsAMessageBox)
{
    struct Case
    {
        Answer answer;
        juce::MessageBoxIconType icon;
        const char* title;
        const char* message;
    };
    // Network failure gives a warning box; no update and no failure gives a plain box; neither
    // shows the notice.
    for (const auto& c : {Case{{false, true},
                               juce::MessageBoxIconType::WarningIcon,
                               "Network issue",
                               "Could not connect to Vandrell's server."},
                          Case{{false, false},
                               juce::MessageBoxIconType::NoIcon,
                               "No available update",
                               "You are running the latest version of Corvane."}})
    {
        SCOPED_TRACE(c.title);
        // The loop shares one fixture, so earlier boxes are cleared and the button is shown again
        // before each check.
        boxes.clear();
        updateButton.setVisible(true);
        check(c.answer);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].icon, c.icon);
        EXPECT_EQ(boxes[0].title, c.title);
        EXPECT_EQ(boxes[0].message, c.message);
        EXPECT_FALSE(main->updateOverlay.isVisible());
        EXPECT_FALSE(updateButton.isVisible());
    }
}

// The host's UI thread closes the window while the server keeps the check waiting: the close
// must not wait for it, and the late answer must not reach the closed editor.
TEST_F(UpdateNoticeTest, ClosingDuringACheckNeitherWaitsNorShowsItsAnswer)
{
    zv::test::SilentUpdateList list;
    int shown = 0;
    main->fetchUpdate = list.check();
    // A counter replaces the recorder, so any box the late answer might raise is counted even
    // after the editor is gone.
    main->showMessageBox = [&](juce::MessageBoxIconType, const juce::String&, const juce::String&)
    { ++shown; };

    main->runUpdateCheck();
    // A second call while the first fetch is still blocked must not start another fetch.
    main->runUpdateCheck(); // while one runs: dropped
    EXPECT_TRUE(main->isUpdateCheckRunning());
    ASSERT_TRUE(list.asked());

    // Closing in under 500 ms shows the close did not wait on the blocked fetch.
    EXPECT_LT(zv::test::millisecondsOf([&] { editor.reset(); }), 500);

    // Waits up to 10 s for the fetch to end on its own, then runs the loop 100 ms more so any
    // answer posted to the message thread would already have been delivered.
    ASSERT_TRUE(pumpUntil([&] { return list.checkEnded->load(); }, 10000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(shown, 0);
}

TEST_F(UpdateNoticeTest, NoticeButtons)
{
    auto& notice = main->updateOverlay;
    juce::Array<juce::URL> opened;
    // The hook records the address instead of opening a browser.
    notice.openInBrowser = [&](const juce::URL& address) { opened.add(address); };
    storeAnswer("2.0", "notes");
    check({true, false});

    notice.websiteButton->triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return opened.size() == 1; }));
    // toString(true) compares the addresses with their parameters included.
    EXPECT_EQ(opened[0].toString(true), zv::xq::MakerLinks::getAccountPage().toString(true));
    EXPECT_TRUE(notice.isVisible()) << "the website button leaves the notice open";
}

TEST(UpdateOverlayText, ReleaseNotesDecodeAsFarAsTheyAreValid)
{
    // Cases: only lower-case "<br>" becomes a newline, UTF-8 text survives, empty or wholly
    // invalid input gives an empty string, and decoding stops at the first invalid character,
    // keeping "abc" from "abc*def".
    const auto encode = [](const juce::String& text) { return juce::Base64::toBase64(text); };
    const std::vector<std::pair<juce::String, juce::String>> cases{
        {encode("one<br>two"), "one\ntwo"},
        {encode("A<br><br>B <BR> c"), "A\n\nB <BR> c"},
        {encode(juce::CharPointer_UTF8("Basse \xc3\xa9largie")),
         juce::CharPointer_UTF8("Basse \xc3\xa9largie")},
        {"", ""},
        {"!!!!", ""},
        {encode("abc") + "*" + encode("def"), "abc"}};
    for (const auto& [stored, expected] : cases)
        EXPECT_EQ(UpdateOverlay::decodeReleaseNotes(stored), expected) << stored;
}

TEST_F(UpdateNoticeTest, NotesFallBackToTheInterfaceFaceWhenAlternateIsMissing)
{
    // With no "Alternate" in the list, the notes font uses the interface's sansBold typeface at
    // 16.25 pixels, yet the font itself is not flagged bold.
    const auto fallback = UpdateOverlay::makeNotesFont({"DejaVu Sans", "Liberation Serif"});
    EXPECT_EQ(fallback.getHeight(), 16.25f);
    EXPECT_FALSE(fallback.isBold());
    const auto interfaceFace = lookAndFeel->getTypefaces().sansBold->getName();
    EXPECT_EQ(fallback.getTypefacePtr()->getName(), interfaceFace);

    // With "Alternate" first, the font names it whether or not it is installed.
    const auto alternate = UpdateOverlay::makeNotesFont({"Alternate", "DejaVu Sans"});
    EXPECT_EQ(alternate.getTypefaceName(), "Alternate");

    // Only where "Alternate" is not installed can the notes editor's own font be checked for the
    // fallback.
    if (!juce::Font::findAllTypefaceNames().contains("Alternate"))
    {
        main->updateOverlay.setUpdate("1.8", "1.9", juce::Base64::toBase64("x"));
        EXPECT_EQ(main->updateOverlay.notesEditor->getFont().getTypefacePtr()->getName(),
                  interfaceFace);
    }
}

} // namespace
