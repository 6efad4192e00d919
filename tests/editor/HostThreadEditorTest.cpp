// The plug-in's window on JUCE's message thread, a thread of its own as in an LV2 host, doing its
// periodic work and a user's clicks and drags, and stalling now and then as a host's UI thread
// busy between idle calls does; meanwhile the host saves and restores the state on its own thread
// and the audio thread plays with automation. `make test-threads` runs it under ThreadSanitizer.
#include "core/CorvaneProcessor.h"
#include "core/LinkWatcher.h"
#include "editor/shell/PluginEditor.h"
#include "tests/support/RestoresWhole.h"
#include "tests/support/RunningMessageThread.h"
#include "tests/support/TemporaryHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{
using namespace zv::xq::corvane::v1;
using namespace std::chrono_literals;

constexpr auto stall = 1200ms;
constexpr int ticksBetweenStalls = 20;

void setPlain(CorvaneProcessor& processor, int key, float value)
{
    auto* parameter = processor.parameterMap.at(key);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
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

    auto processor = std::make_unique<CorvaneProcessor>();
    // A recent update check: the window asks no server.
    processor->getPropertiesFile("settings", zv::xq::SettingsClient::allUsers)
        .setValue("lastupdatecheck", juce::Time::getCurrentTime().formatted("%Y-%m-%d %H:%M:%S"));
    processor->prepareToPlay(48000.0, 256);
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);

    std::unique_ptr<zv::xq::PluginEditor> editor;
    std::unique_ptr<StallingUser> user;
    messageThread.call(
        [&]
        {
            editor.reset(dynamic_cast<zv::xq::PluginEditor*>(processor->createEditor()));
            user = std::make_unique<StallingUser>(*processor, *editor);
        });
    ASSERT_NE(editor, nullptr);

    std::atomic<bool> playing{true};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            for (int n = 0; playing; ++n)
            {
                buffer.clear();
                setPlain(*processor, subDriveB, static_cast<float>(n % 100));
                setPlain(*processor, subGainB, static_cast<float>(-(n % 40)));
                processor->processBlock(buffer, midi);
                std::this_thread::sleep_for(1ms);
            }
        });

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
    playing = false;
    audio.join();

    zv::test::expectRestoresWhole(*processor);
    processor.reset();
}
} // namespace
