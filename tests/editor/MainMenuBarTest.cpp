// The header bar on a real processor: the preset caption and its colour, the A/B switch and
// copy, previous and next, undo and redo, the start-up update check, refreshes from host
// threads, the layout and the information menu; and snapshots of it for a person to look at.
#include "editor/shell/MainMenuBar.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/MessageLoop.h"
#include "tests/editor/ScriptedPresetDialogs.h"
#include "tests/editor/SilentUpdateList.h"
#include "tests/support/LoopbackHttpServer.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

using zv::xq::MainMenuBar;

juce::String localTimeText(std::time_t time)
{
    char text[32] = {};
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", std::localtime(&time));
    return text;
}

void runMessages(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Everything posted so far (the bar's queued refreshes, answers from other threads) has run.
void runPostedMessages()
{
    EXPECT_TRUE(zv::test::runPostedMessages());
}

class MainMenuBarTest : public zv::test::EditorFixture
{
protected:
    MainMenuBarTest()
    {
        folder.createDirectory();
        processor.setPresetFolder(folder.getFullPathName());
        // A recent check: no fetch at start-up unless a test asks for one.
        storeUpdateCheck(std::time(nullptr), "1.8");
    }

    void storeUpdateCheck(std::time_t when, const juce::String& lastVersion)
    {
        auto& settings = processor.getPropertiesFile("settings", zv::xq::SettingsClient::allUsers);
        settings.setValue("lastupdatecheck", localTimeText(when));
        settings.setValue("lastversion", lastVersion);
    }

    std::unique_ptr<MainMenuBar> makeBar(zv::xq::UpdateCheck::Check fetch = {})
    {
        auto bar = std::make_unique<MainMenuBar>(processor, nullptr, std::move(fetch));
        bar->setBounds(0, 0, 460, 36);
        return bar;
    }

    juce::File save(const juce::String& relativePath)
    {
        const auto file = folder.getChildFile(relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE(processor.savePreset(file.getFullPathName(), false));
        return file;
    }

    void load(const juce::String& relativePath)
    {
        ASSERT_TRUE(processor.loadPreset(folder.getChildFile(relativePath).getFullPathName()));
    }

    // A parameter moved the way a control moves it, written into the state at once.
    void touchParameter(float value = 0.9f)
    {
        auto* parameter = processor.getParameters().getFirst();
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(value);
        parameter->endChangeGesture();
        processor.valueTreeState.copyState();
    }

    juce::File folder = home.getFolder().getChildFile("presets");
};

TEST_F(MainMenuBarTest, CaptionIsTheLastPartOfThePresetNameAndDimsWhenModified)
{
    save("Bass/Warm.zvp");
    load("Bass/Warm.zvp");
    auto bar = makeBar();
    EXPECT_EQ(bar->presetButton.getButtonText(), "Warm");
    EXPECT_EQ(bar->presetButton.findColour(juce::TextButton::textColourOffId),
              juce::Colour(0xffffffff));

    touchParameter();
    ASSERT_TRUE(processor.presetModified);
    EXPECT_EQ(bar->presetButton.findColour(juce::TextButton::textColourOffId),
              juce::Colour(0x99ffffff));
}

TEST_F(MainMenuBarTest, ABNameCarriesTheActiveSideAndCopyNeedsTwoDifferentSides)
{
    auto bar = makeBar();
    auto expect = [&](const char* name, bool copyEnabled)
    {
        processor.undoManager.dispatchPendingMessages();
        EXPECT_EQ(bar->abButton.getName(), name);
        EXPECT_EQ(bar->abCopyButton.isEnabled(), copyEnabled) << name;
    };
    expect("button a b", false);
    touchParameter();
    expect("button a b;A", true);
    bar->abButton.onClick();
    expect("button a b;B", true);
    bar->abButton.onClick();
    expect("button a b;A", true);
    bar->abCopyButton.onClick();
    expect("button a b", false);
    EXPECT_EQ(bar->abButton.getButtonText(), "A | B");
    EXPECT_EQ(bar->abCopyButton.getButtonText(), "Copy");
    EXPECT_EQ(bar->abCopyButton.getTooltip(), "COPY");
}

// Lit exactly when a click would load a preset: by the current file's place in the list, so a
// name that repeats in another folder does not count, and never over an empty folder.
TEST_F(MainMenuBarTest, PreviousAndNextAreLitExactlyWhenTheyCanStep)
{
    auto bar = makeBar();
    EXPECT_FALSE(bar->presetPrevButton.isEnabled()); // empty folder
    EXPECT_FALSE(bar->presetNextButton.isEnabled());

    save("b.zvp");
    save("a.zvp");
    save("Sub/b.zvp");
    struct Case
    {
        const char* current;
        bool previous, next;
    };
    for (const auto& c :
         {Case{"Sub/b.zvp", false, true}, Case{"a.zvp", true, true}, Case{"b.zvp", true, false}})
    {
        load(c.current);
        runPostedMessages(); // the load's refresh is asynchronous
        EXPECT_EQ(bar->presetPrevButton.isEnabled(), c.previous) << c.current;
        EXPECT_EQ(bar->presetNextButton.isEnabled(), c.next) << c.current;
    }

    bar->presetPrevButton.onClick();
    EXPECT_EQ(processor.presetCurrent.get(), "a");
    bar->presetNextButton.onClick();
    EXPECT_EQ(processor.presetCurrent.get(), "b");
    EXPECT_FALSE(bar->presetNextButton.isEnabled());

    // A current preset that is not listed: neither button can step.
    folder.getChildFile("b.zvp").deleteFile();
    bar->refreshState();
    EXPECT_FALSE(bar->presetPrevButton.isEnabled());
    EXPECT_FALSE(bar->presetNextButton.isEnabled());
}

// A name too long for the button keeps the bar's text size and is cut with an ellipsis, not
// squeezed until it cannot be read.
TEST_F(MainMenuBarTest, LongPresetNameIsShortenedAtTheBarsTextSize)
{
    auto bar = makeBar();
    // The rows and the columns the button's text covers.
    const auto inkOf = [&](const juce::String& name)
    {
        save(name + ".zvp");
        load(name + ".zvp");
        bar->refreshState();
        const auto image = paint(bar->presetButton);
        juce::Rectangle<int> ink;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt(x, y).getAlpha() > 128)
                    ink = ink.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1)
                                        : ink.getUnion({x, y, 1, 1});
        return ink;
    };
    const auto shortInk = inkOf("Deep");
    const auto longName = juce::String::repeatedString("Deep Bass ", 7).substring(0, 64);
    const auto longInk = inkOf(longName);
    EXPECT_EQ(bar->presetButton.getButtonText(), longName);
    EXPECT_GE(longInk.getHeight(), shortInk.getHeight()) << "readable, not squeezed";
    EXPECT_GT(longInk.getWidth(), bar->presetButton.getWidth() * 3 / 4) << "uses the button";
    EXPECT_LE(longInk.getRight(), bar->presetButton.getWidth());
}

TEST_F(MainMenuBarTest, UndoAndRedoFollowTheHistory)
{
    auto bar = makeBar();
    EXPECT_FALSE(bar->undoButton.isEnabled());
    EXPECT_FALSE(bar->redoButton.isEnabled());

    processor.undoManager.beginNewTransaction();
    touchParameter(0.2f);
    processor.undoManager.dispatchPendingMessages();
    EXPECT_TRUE(bar->undoButton.isEnabled());
    EXPECT_FALSE(bar->redoButton.isEnabled());

    bar->undoButton.onClick();
    processor.undoManager.dispatchPendingMessages();
    EXPECT_FALSE(bar->undoButton.isEnabled());
    EXPECT_TRUE(bar->redoButton.isEnabled());

    bar->redoButton.onClick();
    processor.undoManager.dispatchPendingMessages();
    EXPECT_TRUE(bar->undoButton.isEnabled());
    EXPECT_FALSE(bar->redoButton.isEnabled());
}

// Counts the refreshes that reach a bar through its updater, and those that ran neither on the
// message thread nor under its lock.
class CountingBar : public MainMenuBar
{
public:
    CountingBar(zv::xq::IPlugin& plugin, std::atomic<int>& counter_, std::atomic<int>& unsafe_)
        : MainMenuBar(plugin, nullptr), counter(counter_), unsafe(unsafe_)
    {
    }
    void handleAsyncUpdate() override
    {
        ++counter;
        if (!juce::MessageManager::existsAndIsLockedByCurrentThread())
            ++unsafe;
        MainMenuBar::handleAsyncUpdate();
    }
    std::atomic<int>& counter;
    std::atomic<int>& unsafe;
};

// A host thread while the message thread keeps dispatching, as in a running host.
void onHostThread(const std::function<void()>& work)
{
    std::atomic<bool> done{false};
    std::thread host(
        [&]
        {
            work();
            done = true;
        });
    while (!done)
        runMessages(5);
    host.join();
}

class HostThreadRefresh : public MainMenuBarTest
{
protected:
    void restoreOnHostThread(const juce::MemoryBlock& blob)
    {
        onHostThread(
            [&]
            { processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize())); });
    }

    std::atomic<int> refreshes{0}, unsafe{0};
};

TEST_F(HostThreadRefresh, CallsWithoutTheMessageThreadAreQueuedAndCoalesced)
{
    CountingBar bar(processor, refreshes, unsafe);
    std::thread(
        [&]
        {
            bar.pluginStateFlagsChanged();
            bar.pluginStateLoaded();
            bar.pluginStateFlagsChanged();
        })
        .join();
    EXPECT_EQ(refreshes.load(), 0);
    runPostedMessages();
    EXPECT_EQ(refreshes.load(), 1);

    bar.pluginStateFlagsChanged(); // on the message thread: at once
    EXPECT_EQ(refreshes.load(), 2);
    EXPECT_EQ(unsafe.load(), 0);
}

TEST_F(HostThreadRefresh, RestoredStateReachesTheBar)
{
    save("Bass/Warm.zvp");
    load("Bass/Warm.zvp");
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    save("Other.zvp");
    load("Other.zvp");

    CountingBar bar(processor, refreshes, unsafe);
    ASSERT_EQ(bar.presetButton.getButtonText(), "Other");
    restoreOnHostThread(blob);
    runPostedMessages();
    EXPECT_EQ(bar.presetButton.getButtonText(), "Warm");
    EXPECT_GT(refreshes.load(), 0);
    EXPECT_EQ(unsafe.load(), 0);
}

TEST_F(HostThreadRefresh, NothingReachesABarClosedMeanwhile)
{
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);

    // A refresh queued by a host thread, then the editor closes before it is delivered.
    auto closing = std::make_unique<CountingBar>(processor, refreshes, unsafe);
    std::thread([&] { closing->pluginStateLoaded(); }).join();
    closing.reset();
    runPostedMessages();
    // And host calls after the close reach no bar at all.
    restoreOnHostThread(blob);
    runPostedMessages();
    EXPECT_EQ(refreshes.load(), 0);
}

// A check counts as an attempt when it starts, whatever its answer: a server that is down is
// asked again an hour later, not at every opening.
TEST_F(MainMenuBarTest, StartupCheckFetchesOffTheMessageThreadOnlyWhenDue)
{
    constexpr std::time_t never = -1;
    struct Case
    {
        std::time_t age;
        std::time_t attemptAge;
        const char* storedVersion;
        bool fetchAnswer;
        bool fetched;
        bool visible;
    };
    for (const auto& c : {Case{0, never, "9.0", false, false, true},
                          Case{19 * 3600, never, "1.8", true, false, false},
                          Case{20 * 3600, never, "1.8", true, true, true},
                          Case{30 * 86400, never, "9.0", false, true, false},
                          Case{30 * 86400, 59 * 60, "9.0", true, false, true},
                          Case{30 * 86400, 3600, "1.8", true, true, true}})
    {
        SCOPED_TRACE(testing::Message() << c.age << " " << c.attemptAge);
        storeUpdateCheck(std::time(nullptr) - c.age, c.storedVersion);
        auto& settings = processor.getPropertiesFile("settings", zv::xq::SettingsClient::allUsers);
        if (c.attemptAge == never)
            settings.removeValue("lastupdateattempt");
        else
            settings.setValue("lastupdateattempt",
                              localTimeText(std::time(nullptr) - c.attemptAge));

        std::atomic<int> fetches{0};
        std::atomic<bool> onMessageThread{false};
        const auto fetch = [&](const std::atomic<bool>&)
        {
            ++fetches;
            onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
            return zv::xq::UpdateCheck::Answer{c.fetchAnswer, false};
        };
        auto bar = makeBar(fetch);
        if (c.fetched)
        {
            EXPECT_TRUE(zv::test::pumpUntil(
                [&] { return fetches > 0 && bar->updateButton.isVisible() == c.visible; }));
        }
        runPostedMessages();
        EXPECT_EQ(fetches.load(), c.fetched ? 1 : 0);
        EXPECT_FALSE(onMessageThread.load());
        EXPECT_EQ(bar->updateButton.isVisible(), c.visible);
        EXPECT_TRUE(bar->items.contains(&bar->updateButton)); // its slot stays when hidden

        // Opening the window again right away asks no server again.
        bar.reset();
        bar = makeBar(fetch);
        runPostedMessages();
        EXPECT_EQ(fetches.load(), c.fetched ? 1 : 0);
    }
}

// The host's UI thread closes the window: it must not wait for a server that keeps the start-up
// check waiting.
TEST_F(MainMenuBarTest, ClosingNeverWaitsForTheStartupCheck)
{
    zv::test::SilentUpdateList list;
    storeUpdateCheck(std::time(nullptr) - 30 * 86400, "1.8");

    auto bar = makeBar(list.check());
    ASSERT_TRUE(list.asked());

    EXPECT_LT(zv::test::millisecondsOf([&] { bar.reset(); }), 500);
    for (int i = 0; i < 1000 && !*list.checkEnded; ++i)
        juce::Thread::sleep(10);
    EXPECT_TRUE(*list.checkEnded);
}

TEST_F(MainMenuBarTest, UpdateCheckIsDueTwentyHoursAfterTheLastOne)
{
    const auto now = std::time(nullptr);
    EXPECT_TRUE(MainMenuBar::isUpdateCheckDue("2000-01-01 00:00:00", now));
    EXPECT_TRUE(MainMenuBar::isUpdateCheckDue(localTimeText(now - 72000), now));
    EXPECT_FALSE(MainMenuBar::isUpdateCheckDue(localTimeText(now - 71990), now));
    EXPECT_TRUE(MainMenuBar::isUpdateCheckDue("yesterday", now));
    EXPECT_TRUE(MainMenuBar::isUpdateCheckDue("", now));
}

TEST_F(MainMenuBarTest, ItemsArePackedAgainstTheRightEdgeAndProductControlsGoFirst)
{
    auto bar = makeBar();
    bar->resized();
    EXPECT_EQ(bar->infoMenu.getBounds(), juce::Rectangle<int>(436, 10, 16, 16));
    for (int i = 1; i < bar->items.size(); ++i)
        EXPECT_EQ(bar->items[i]->getX() - bar->items[i - 1]->getRight(), 8) << i;
    EXPECT_EQ(bar->undoButton.getBounds().withX(0), juce::Rectangle<int>(0, 10, 16, 16));
    EXPECT_EQ(bar->presetButton.getWidth(), 128);

    juce::TextButton product("product", "");
    product.setSize(40, 16);
    bar->addItem(0, &product, true, true);
    EXPECT_EQ(bar->items.getFirst(), &product);
    EXPECT_EQ(bar->undoButton.getX() - product.getRight(), 8);
    EXPECT_EQ(bar->infoMenu.getRight(), 452);
    bar.reset(); // before the control it lays out but does not own
}

TEST_F(MainMenuBarTest, InformationMenuListsVersionUpdateCheckWebsiteAndManual)
{
    auto bar = makeBar();
    juce::StringArray shown;
    const auto menu = bar->infoMenu.buildMenu();
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        shown.add(it.getItem().isSeparator
                      ? "-"
                      : it.getItem().text + (it.getItem().isEnabled ? "" : " (off)"));
    EXPECT_EQ(
        shown.joinIntoString("|"),
        juce::String::fromUTF8("v1.8 (off)|-|Check for Updates\xe2\x80\xa6|-|Website|-|Manual"));
    EXPECT_TRUE(bar->infoMenu.items[3].url.toString(false).endsWith("corvane-manual.pdf"));
    EXPECT_EQ(bar->infoMenu.getName(), "info menu");
    EXPECT_EQ(bar->infoMenu.caption, "i");
}

} // namespace

namespace
{

// The bar where the main component puts it: at the top right of the editor's dark panel.
class HeaderBarSnapshots : public MainMenuBarTest
{
protected:
    struct Stage : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff02243b)); }
    };

    // Shows the menu inside the stage instead of a desktop window, so it can be painted.
    struct MenuInStage : zv::xq::PresetDialogs
    {
        explicit MenuInStage(juce::Component& stage_) : stage(stage_) {}
        void showMenu(const juce::PopupMenu& menu, juce::Component& target,
                      std::function<void(int)> done) override
        {
            auto shown = menu;
            shown.showMenuAsync(
                juce::PopupMenu::Options().withParentComponent(&stage).withTargetComponent(&target),
                std::move(done));
        }
        juce::Component& stage;
    };

    std::unique_ptr<MainMenuBar> stageBar(Stage& stage, int height = 68)
    {
        auto bar = makeBar();
        stage.setSize(540, height);
        stage.addAndMakeVisible(*bar);
        bar->setBounds(stage.getWidth() - 460, 16, 460, 36);
        return bar;
    }

    void snapshot(juce::Component& stage, const juce::String& name)
    {
        const auto file = writeSnapshot(paint(stage, 2.0f), name);
        EXPECT_TRUE(file.existsAsFile());
    }
};

TEST_F(HeaderBarSnapshots, WritesTheBarInItsStatesAndTheOpenPresetMenu)
{
    for (const auto& name :
         {"Bass/Warm", "Bass/Deep Sine", "Keys/Round", "Gentle", "Heavy Floor", "Default Setting"})
        save(juce::String(name) + ".zvp");
    load("Bass/Warm.zvp");

    {
        Stage stage;
        auto bar = stageBar(stage);
        touchParameter(0.8f);
        processor.undoManager.dispatchPendingMessages();
        ASSERT_EQ(bar->abButton.getName(), "button a b;A");
        snapshot(stage, "header-bar-modified");

        bar->abButton.onClick();
        processor.undoManager.dispatchPendingMessages();
        runPostedMessages();
        ASSERT_EQ(bar->abButton.getName(), "button a b;B");
        snapshot(stage, "header-bar-ab");
        bar->abCopyButton.onClick();
        processor.undoManager.dispatchPendingMessages();
    }

    load("Bass/Warm.zvp");
    storeUpdateCheck(std::time(nullptr), "9.0");
    {
        Stage stage;
        auto bar = stageBar(stage);
        ASSERT_TRUE(bar->updateButton.isVisible());
        snapshot(stage, "header-bar-update");
    }
}

TEST_F(HeaderBarSnapshots, WritesTheBarOverAnEmptyFolderAndWithALongName)
{
    {
        Stage stage;
        auto bar = stageBar(stage);
        ASSERT_FALSE(bar->presetPrevButton.isEnabled());
        snapshot(stage, "header-bar-empty-folder");
    }

    const auto longName = juce::String::repeatedString("Deep Bass ", 7).substring(0, 64);
    save("Keys/" + longName + ".zvp");
    save("Keys/Round.zvp");
    load("Keys/" + longName + ".zvp");
    Stage stage;
    auto bar = stageBar(stage);
    snapshot(stage, "header-bar-long-name");
}

// A menu window needs a display even inside a parent component: ctest runs this one again
// under a virtual display.
TEST_F(HeaderBarSnapshots, WritesTheOpenPresetMenu)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";

    for (const auto& name :
         {"Bass/Warm", "Bass/Deep Sine", "Keys/Round", "Gentle", "Heavy Floor", "Default Setting"})
        save(juce::String(name) + ".zvp");
    load("Bass/Warm.zvp");

    Stage stage;
    auto bar = stageBar(stage, 460);
    bar->presets.setDialogs(std::make_unique<MenuInStage>(stage));
    bar->presetButton.onClick();
    runMessages(50);
    ASSERT_EQ(stage.getNumChildComponents(), 2); // the bar and the menu
    snapshot(stage, "preset-menu-open");
    juce::PopupMenu::dismissAllActiveMenus();
    runPostedMessages();
}

} // namespace
