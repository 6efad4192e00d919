// The header bar on a real processor: the preset caption and its colour, the A/B switch and
// copy, previous and next, undo and redo, the start-up update check, refreshes from host
// threads, the layout and the information menu; and snapshots of it for a person to look at.
#include "editor/shell/MainMenuBar.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/MessageLoop.h"
#include "tests/editor/ScriptedPresetDialogs.h"
#include "tests/editor/SilentUpdateList.h"
#include "tests/editor/VirtualWindow.h"
#include "tests/support/GuardedState.h"
#include "tests/support/LoopbackHttpServer.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using zv::test::guarded;

using zv::xq::MainMenuBar;

juce::String localTimeText(std::time_t time)
{
    char text[32] = {};
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", std::localtime(&time));
    return text;
}

// Long enough for a refresh the bar puts off to keep refreshes apart.
void runMessages(int milliseconds = MainMenuBar::refreshIntervalMs + 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Everything posted so far (the bar's queued refreshes, answers from other threads) has run.
void runPostedMessages()
{
    EXPECT_TRUE(zv::test::runPostedMessages());
}

// What was posted has run and the refresh it asked for, which the bar may put off, is made.
void runUntilRefreshed(const MainMenuBar& bar)
{
    runPostedMessages();
    EXPECT_TRUE(zv::test::pumpUntil([&] { return !bar.isRefreshPending(); }));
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
        guarded(processor).valueTreeState.copyState();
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
    runUntilRefreshed(*bar); // the refresh is queued
    EXPECT_EQ(bar->presetButton.findColour(juce::TextButton::textColourOffId),
              juce::Colour(0x99ffffff));
}

TEST_F(MainMenuBarTest, ABNameCarriesTheActiveSideAndCopyNeedsTwoDifferentSides)
{
    auto bar = makeBar();
    auto expect = [&](const char* name, bool copyEnabled)
    {
        runUntilRefreshed(*bar);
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
    bar->refreshState(); // saved behind the bar's back: listed at its next own refresh
    struct Case
    {
        const char* current;
        bool previous, next;
    };
    for (const auto& c :
         {Case{"Sub/b.zvp", false, true}, Case{"a.zvp", true, true}, Case{"b.zvp", true, false}})
    {
        load(c.current);
        runUntilRefreshed(*bar); // the load's refresh is asynchronous
        EXPECT_EQ(bar->presetPrevButton.isEnabled(), c.previous) << c.current;
        EXPECT_EQ(bar->presetNextButton.isEnabled(), c.next) << c.current;
    }

    bar->presetPrevButton.onClick();
    EXPECT_EQ(guarded(processor).presetCurrent.get(), "a");
    bar->presetNextButton.onClick();
    EXPECT_EQ(guarded(processor).presetCurrent.get(), "b");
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

    guarded(processor).undoManager.beginNewTransaction();
    touchParameter(0.2f);
    runUntilRefreshed(*bar);
    EXPECT_TRUE(bar->undoButton.isEnabled());
    EXPECT_FALSE(bar->redoButton.isEnabled());

    bar->undoButton.onClick();
    runUntilRefreshed(*bar);
    EXPECT_FALSE(bar->undoButton.isEnabled());
    EXPECT_TRUE(bar->redoButton.isEnabled());

    bar->redoButton.onClick();
    runUntilRefreshed(*bar);
    EXPECT_TRUE(bar->undoButton.isEnabled());
    EXPECT_FALSE(bar->redoButton.isEnabled());
}

// Counts the calls that reach a bar through its updater (each refreshes the bar, at once or once
// the last refresh is far enough behind), and those that ran neither on the message thread nor
// under its lock.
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

TEST_F(HostThreadRefresh, CallsAreQueuedAndCoalescedOnEveryThread)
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
    runUntilRefreshed(bar);
    EXPECT_EQ(refreshes.load(), 1);

    // On the message thread too: a change written back into the state calls once per value.
    for (int i = 0; i < 20; ++i)
        bar.pluginStateFlagsChanged();
    EXPECT_EQ(refreshes.load(), 1);
    runUntilRefreshed(bar);
    EXPECT_EQ(refreshes.load(), 2);
    EXPECT_EQ(unsafe.load(), 0);
}

// A parameter's change reaches the bar with every value written back into the state: the buttons
// follow, but the preset folder, however large, is never listed for it; the bar lists it when it
// opens and when the user acts on presets.
TEST_F(HostThreadRefresh, ParameterChangesNeverListTheFolder)
{
    save("A.zvp");
    load("A.zvp");
    CountingBar bar(processor, refreshes, unsafe);
    ASSERT_EQ(bar.presets.presetFiles.size(), 1);

    save("B.zvp"); // the folder changed a moment ago: a listing could not be skipped
    for (int i = 0; i < 20; ++i)
        touchParameter(i % 2 == 0 ? 0.2f : 0.8f);
    runUntilRefreshed(bar);
    EXPECT_EQ(bar.presetButton.findColour(juce::TextButton::textColourOffId),
              juce::Colour(0x99ffffff));
    EXPECT_LE(refreshes.load(), 2);
    EXPECT_EQ(bar.presets.presetFiles.size(), 1);

    bar.refreshState();
    EXPECT_EQ(bar.presets.presetFiles.size(), 2);
}

// A host thread that changes the state without pause: the bar's work on the message thread stays
// bounded in time, whatever the number of changes.
TEST_F(HostThreadRefresh, AFloodOfChangesGetsABoundedNumberOfRefreshes)
{
    CountingBar bar(processor, refreshes, unsafe);
    std::atomic<int> changes{0};
    const auto start = juce::Time::getMillisecondCounter();
    onHostThread(
        [&]
        {
            while (juce::Time::getMillisecondCounter() - start < 500)
            {
                bar.pluginStateFlagsChanged();
                ++changes;
            }
        });
    const auto elapsed = static_cast<int>(juce::Time::getMillisecondCounter() - start);
    runMessages(200);
    EXPECT_GT(changes.load(), 1000);
    EXPECT_LE(refreshes.load(), (elapsed + 200) / MainMenuBar::refreshIntervalMs + 2)
        << elapsed << " ms";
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
    runUntilRefreshed(bar);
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

// JUCE's LV2 helper makes the editor at build time to describe it, and never shows it: a bar that
// is never on screen asks no server and stores nothing, even when a check is due.
TEST_F(MainMenuBarTest, ABarNeverOnScreenAsksNoServerAndStoresNothing)
{
    storeUpdateCheck(std::time(nullptr) - 30 * 86400, "9.0");
    std::atomic<int> fetches{0};
    auto bar = makeBar(
        [&](const std::atomic<bool>&)
        {
            ++fetches;
            return zv::xq::UpdateCheck::Answer{false, false};
        });
    runMessages(500);
    EXPECT_TRUE(bar->startupCheckWaitsForTheScreen());
    bar.reset();
    runMessages();
    EXPECT_EQ(fetches.load(), 0);
    const auto& settings =
        processor.getPropertiesFile("settings", zv::xq::SettingsClient::allUsers);
    EXPECT_FALSE(settings.containsKey("lastupdateattempt"));
}

// The start-up check runs once the bar is on screen: in a window, which needs a display.
class MainMenuBarOnScreen : public MainMenuBarTest
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "no display";
        window = std::make_unique<zv::test::VirtualWindow>(460, 36);
    }

    // The bar in the window, once its start-up check has started.
    std::unique_ptr<MainMenuBar> makeBarOnScreen(zv::xq::UpdateCheck::Check fetch)
    {
        auto bar = makeBar(std::move(fetch));
        window->show(*bar);
        for (int i = 0; i < 1000 && bar->startupCheckWaitsForTheScreen(); ++i)
            runMessages(10);
        EXPECT_FALSE(bar->startupCheckWaitsForTheScreen());
        return bar;
    }

    std::unique_ptr<zv::test::VirtualWindow> window;
};

// A check counts as an attempt when it starts, whatever its answer: a server that is down is
// asked again an hour later, not at every opening.
TEST_F(MainMenuBarOnScreen, StartupCheckFetchesOffTheMessageThreadOnlyWhenDue)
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
        auto bar = makeBarOnScreen(fetch);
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
        bar = makeBarOnScreen(fetch);
        runPostedMessages();
        EXPECT_EQ(fetches.load(), c.fetched ? 1 : 0);
    }
}

// The host's UI thread closes the window: it must not wait for a server that keeps the start-up
// check waiting.
TEST_F(MainMenuBarOnScreen, ClosingNeverWaitsForTheStartupCheck)
{
    zv::test::SilentUpdateList list;
    storeUpdateCheck(std::time(nullptr) - 30 * 86400, "1.8");

    auto bar = makeBarOnScreen(list.check());
    ASSERT_TRUE(list.asked());

    EXPECT_LT(zv::test::millisecondsOf([&] { bar.reset(); }), 3000);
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
        runUntilRefreshed(*bar);
        ASSERT_EQ(bar->abButton.getName(), "button a b;A");
        snapshot(stage, "header-bar-modified");

        bar->abButton.onClick();
        processor.getUndoHistoryBroadcaster().dispatchPendingMessages();
        runUntilRefreshed(*bar);
        ASSERT_EQ(bar->abButton.getName(), "button a b;B");
        snapshot(stage, "header-bar-ab");
        bar->abCopyButton.onClick();
        runUntilRefreshed(*bar);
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
