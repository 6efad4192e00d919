// The plug-in's window on JUCE's message thread, a thread of its own as in an LV2 host, doing its
// periodic work and a user's clicks and drags, and stalling now and then as a host's UI thread
// busy between idle calls does; meanwhile the host saves and restores the state on its own thread
// and the audio thread plays with automation. And the header bar against the host's threads: told
// of changes while a host's idle call makes its thread the message thread, listing a slow preset
// folder, and over a large preset library. `make test-threads` runs it under ThreadSanitizer.
#include "core/CorvaneProcessor.h"
#include "core/LinkWatcher.h"
#include "editor/shell/MainMenuBar.h"
#include "editor/shell/PluginEditor.h"
#include "tests/support/AutomatedPlayback.h"
#include "tests/support/RestoresWhole.h"
#include "tests/support/RunningMessageThread.h"
#include "tests/support/TemporaryHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace
{
using namespace zv::xq::corvane::v1;
using namespace std::chrono_literals;

constexpr auto stall = 1200ms;
constexpr int ticksBetweenStalls = 20;

// A processor ready to play whose window asks no server (its last update check is recent).
std::unique_ptr<CorvaneProcessor> makePreparedProcessor()
{
    auto processor = std::make_unique<CorvaneProcessor>();
    processor->getPropertiesFile("settings", zv::xq::SettingsClient::allUsers)
        .setValue("lastupdatecheck", juce::Time::getCurrentTime().formatted("%Y-%m-%d %H:%M:%S"));
    processor->prepareToPlay(48000.0, 256);
    return processor;
}

std::unique_ptr<zv::xq::PluginEditor> openEditor(CorvaneProcessor& processor)
{
    return std::unique_ptr<zv::xq::PluginEditor>(
        dynamic_cast<zv::xq::PluginEditor*>(processor.createEditor()));
}

// What a user does in the window, one step per tick of a 50 ms timer on the message thread; every
// few ticks the thread stays busy for a while without returning to its message loop, refreshing
// the header bar as it goes (as a long rescan of a large preset library would).
class StallingUser : private juce::Timer
{
public:
    StallingUser(CorvaneProcessor& processor_, zv::xq::PluginEditor& editor_)
        : processor(processor_), editor(editor_)
    {
        startTimer(50);
    }

    int stalls() const { return stallCount.load(); }

private:
    void timerCallback() override
    {
        const int n = ++ticks;
        auto& bar = editor.mainComponent->menuBar;
        if (n % ticksBetweenStalls == 0)
        {
            const auto end = std::chrono::steady_clock::now() + stall;
            while (std::chrono::steady_clock::now() < end)
            {
                bar.refreshState();
                std::this_thread::sleep_for(5ms);
            }
            ++stallCount;
            return;
        }
        const bool odd = (n & 1) != 0;
        switch (n % 6)
        {
        case 0:
            processor.setPresetStateProperty("mute" + juce::String(n % 5), odd);
            break;
        case 1:
            bar.abButton.onClick();
            break;
        case 2:
            bar.undoButton.onClick();
            break;
        case 3:
            processor.linkWatcher->setLinked(n % 4, odd);
            break;
        case 4:
            processor.setSoftBypass(odd);
            break;
        default:
            bar.abCopyButton.onClick();
            break;
        }
        // A drag of a linked control.
        auto* gain = processor.parameterMap.at(subGainA);
        processor.linkWatcher->captureReferences(0);
        gain->beginChangeGesture();
        gain->setValueNotifyingHost(gain->convertTo0to1(odd ? -12.0f : -3.0f));
        gain->endChangeGesture();
        processor.linkWatcher->endAllGestures();
    }

    CorvaneProcessor& processor;
    zv::xq::PluginEditor& editor;
    int ticks = 0;
    std::atomic<int> stallCount{0};
};

TEST(HostThreadWithEditor, StateCallsNeitherRaceNorWaitForAStallingWindow)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const zv::test::TemporaryHome home;
    zv::test::RunningMessageThread messageThread;

    auto processor = makePreparedProcessor();
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);

    std::unique_ptr<zv::xq::PluginEditor> editor;
    std::unique_ptr<StallingUser> user;
    messageThread.call(
        [&]
        {
            editor = openEditor(*processor);
            user = std::make_unique<StallingUser>(*processor, *editor);
        });
    ASSERT_NE(editor, nullptr);

    std::optional<zv::test::AutomatedPlayback> audio;
    audio.emplace(*processor, std::vector<int>{subDriveB, subGainB}, 1ms);

    // The host saves and restores until the window has stalled twice.
    std::chrono::steady_clock::duration longest{};
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (int i = 0; (user->stalls() < 2 || i < 40) && std::chrono::steady_clock::now() < deadline;
         ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        juce::MemoryBlock blob;
        processor->getStateInformation(blob);
        const auto& restore = (i % 3) == 0 ? saved : blob;
        processor->setStateInformation(restore.getData(), static_cast<int>(restore.getSize()));
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
        if (i % 10 == 5)
        {
            auto another = std::make_unique<CorvaneProcessor>();
            another->setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
        }
    }
    EXPECT_GE(user->stalls(), 2);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count(),
              std::chrono::duration_cast<std::chrono::milliseconds>(stall).count() / 2);

    messageThread.call(
        [&]
        {
            user.reset();
            editor.reset();
        });
    audio.reset();

    zv::test::expectRestoresWhole(*processor);
    processor.reset();
}

// A host that drives JUCE's messages from its own idle calls makes the calling thread the
// message thread again at every call, as JUCE's LV2 wrapper does. The header bar, told of a
// change on a host thread meanwhile, must not ask which thread is the message thread: JUCE
// writes that without a lock.
TEST(HostThreadWithEditor, HeaderBarToldOnAHostThreadDoesNotAskForTheMessageThread)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const zv::test::TemporaryHome home;
    auto processor = makePreparedProcessor();
    zv::xq::MainMenuBar bar(*processor, nullptr);

    std::atomic<bool> done{false};
    std::thread host(
        [&]
        {
            for (int i = 0; i < 2000; ++i)
                bar.pluginStateFlagsChanged();
            done = true;
        });
    while (!done)
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        juce::dispatchNextMessageOnSystemQueue(true);
    }
    host.join();
}

// The window lists the preset folder without the state lock: a host's state call made while it
// lists a slow one (a link to a whole system tree in it) does not wait for the listing.
TEST(HostThreadWithEditor, HostCallsDoNotWaitForAListingOfThePresetFolder)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const zv::test::TemporaryHome home;
    zv::test::RunningMessageThread messageThread;

    auto processor = makePreparedProcessor();
    const auto library = home.getFolder().getChildFile("presets");
    ASSERT_TRUE(library.createDirectory());
    ASSERT_EQ(::symlink("/usr", library.getChildFile("System").getFullPathName().toRawUTF8()), 0);
    processor->setPresetFolder(library.getFullPathName());

    std::unique_ptr<zv::xq::PluginEditor> editor;
    messageThread.call([&] { editor = openEditor(*processor); });
    ASSERT_NE(editor, nullptr);

    // A call that waited for the listing could never end before it. The host's call starts as
    // soon as the listing does; a loaded machine may still hold the host's thread back past the
    // listing's end, so a few rounds run until one call ended while the listing still ran.
    int startedDuringListing = 0, endedDuringListing = 0;
    for (int round = 0; round < 10 && endedDuringListing == 0; ++round)
    {
        // Changed a moment ago: the folder is listed again, not taken from the last listing.
        if (!processor->savePreset(
                library.getChildFile("New " + juce::String(round) + ".zvp").getFullPathName(),
                false))
        {
            ADD_FAILURE() << "the preset could not be saved";
            break;
        }
        std::atomic<bool> listing{false}, listed{false};
        bool startedDuring = false, endedDuring = false;
        std::thread host(
            [&]
            {
                while (!listing)
                    std::this_thread::yield();
                startedDuring = !listed;
                juce::MemoryBlock blob;
                processor->getStateInformation(blob);
                endedDuring = !listed;
            });
        messageThread.call(
            [&]
            {
                listing = true;
                editor->mainComponent->menuBar.refreshState();
                listed = true;
            });
        host.join();
        startedDuringListing += startedDuring ? 1 : 0;
        endedDuringListing += endedDuring ? 1 : 0;
    }
    messageThread.call([&] { editor.reset(); });

    EXPECT_GT(endedDuringListing, 0) << "of " << startedDuringListing
                                     << " host calls that started during a listing, none ended "
                                        "before it: they waited for it";
}

// A large preset library that was written to a moment ago, the window open, the host automating
// four parameters and saving and restoring the state on its own thread: every value written back
// into the state, and every restore, asks the window to refresh its header. Neither the host's
// state calls nor the message thread may wait for the library to be listed, and the message
// thread must come back from each of its dispatches (each one handles the queue until it is
// empty, messages posted meanwhile included).
TEST(HostThreadWithEditor, NeitherHostCallsNorTheMessageLoopWaitForALargePresetLibrary)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const zv::test::TemporaryHome home;
    zv::test::RunningMessageThread messageThread;

    auto processor = makePreparedProcessor();
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);

    const auto library = home.getFolder().getChildFile("presets");
    ASSERT_TRUE(library.createDirectory());
    processor->setPresetFolder(library.getFullPathName());
    ASSERT_TRUE(
        processor->savePreset(library.getChildFile("Preset 0.zvp").getFullPathName(), true));
    juce::MemoryBlock preset;
    ASSERT_TRUE(library.getChildFile("Preset 0.zvp").loadFileAsData(preset));
    for (int i = 1; i < 5000; ++i)
        ASSERT_TRUE(library.getChildFile("Preset " + juce::String(i) + ".zvp")
                        .replaceWithData(preset.getData(), preset.getSize()));

    std::unique_ptr<zv::xq::PluginEditor> editor;
    messageThread.call([&] { editor = openEditor(*processor); });
    ASSERT_NE(editor, nullptr);
    messageThread.resetLongestDispatch();

    std::optional<zv::test::AutomatedPlayback> audio;
    audio.emplace(*processor, std::vector<int>{subDriveA, subDriveB, subGainA, subGainB}, 1ms);

    std::chrono::steady_clock::duration longestCall{};
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; std::chrono::steady_clock::now() - start < 8s; ++i)
    {
        // The library keeps changing: a listing could never be skipped as unchanged.
        if (i % 20 == 0)
            library.getChildFile("Fresh " + juce::String(i) + ".zvp")
                .replaceWithData(preset.getData(), preset.getSize());
        const auto callStart = std::chrono::steady_clock::now();
        juce::MemoryBlock blob;
        processor->getStateInformation(blob);
        const auto& restore = (i % 2) == 0 ? saved : blob;
        processor->setStateInformation(restore.getData(), static_cast<int>(restore.getSize()));
        longestCall = std::max(longestCall, std::chrono::steady_clock::now() - callStart);
        std::this_thread::sleep_for(5ms);
    }
    audio.reset();

    messageThread.call([&] { editor.reset(); });
    const auto longestCallMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(longestCall).count();
    // Bounds that tell a wait for the listing (seconds) from a loaded machine's slow turn.
    EXPECT_LT(longestCallMs, 2000) << "the longest host state call (ms)";
    EXPECT_LT(messageThread.longestDispatch().count(), 3000) << "the longest dispatch (ms)";
    processor.reset();
}
} // namespace
