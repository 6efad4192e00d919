// The processor driven as an LV2 host drives it on Linux: JUCE's message thread runs on a thread of
// its own (its timers, the editor's edits), while the host builds, prepares, saves, restores and
// deletes the instance on its own thread. Built under ThreadSanitizer too.
#include "core/CorvaneProcessor.h"
#include "core/LinkWatcher.h"
#include "tests/support/RestoresWhole.h"
#include "tests/support/RunningMessageThread.h"
#include "tests/support/TemporaryHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
using namespace zv::xq::corvane::v1;
using namespace std::chrono_literals;

class HostThreadTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    zv::test::TemporaryHome home;
};

void setPlain(CorvaneProcessor& processor, int key, float value)
{
    auto* parameter = processor.parameterMap.at(key);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// What an editor does on the message thread, one step per message until told to stop.
class EditorOnMessageThread
{
public:
    explicit EditorOnMessageThread(CorvaneProcessor& processor_) : processor(processor_)
    {
        juce::MessageManager::callAsync([this] { step(); });
    }

    ~EditorOnMessageThread()
    {
        stopping = true;
        stopped.get_future().wait();
    }

    int steps() const { return count.load(); }

private:
    void step()
    {
        if (stopping)
        {
            stopped.set_value();
            return;
        }
        const int n = count++;
        const bool odd = (n & 1) != 0;
        switch (n % 7)
        {
        case 0: setPlain(processor, subGainA, odd ? -20.0f : -6.0f); break;
        case 1: processor.setPresetStateProperty("mute1", odd); break;
        case 2: processor.copyStateToOther(); break;
        case 3: processor.swapABState(); break;
        case 4: processor.undo(); break;
        case 5: processor.linkWatcher->setLinked(n % 4, odd); break;
        default: processor.setSoftBypass(odd); break;
        }
        setPlain(processor, satDrive, static_cast<float>(n % 100));
        juce::MessageManager::callAsync([this] { step(); });
    }

    CorvaneProcessor& processor;
    std::atomic<bool> stopping{false};
    std::atomic<int> count{0};
    std::promise<void> stopped;
};

TEST_F(HostThreadTest, StateCallsOnAHostThreadRaceTheMessageThreadSafely)
{
    const zv::test::RunningMessageThread messageThread;
    auto processor = std::make_unique<CorvaneProcessor>();
    processor->prepareToPlay(48000.0, 256);

    juce::MemoryBlock saved;
    processor->getStateInformation(saved);

    // The host's audio thread plays and automates meanwhile.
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
                processor->processBlock(buffer, midi);
            }
        });

    {
        const EditorOnMessageThread editor(*processor);
        for (int i = 0; i < 150; ++i)
        {
            juce::MemoryBlock blob;
            processor->getStateInformation(blob);
            const auto& restore = (i % 3) == 0 ? saved : blob;
            processor->setStateInformation(restore.getData(), static_cast<int>(restore.getSize()));
        }
        EXPECT_GT(editor.steps(), 0);
    }
    playing = false;
    audio.join();

    zv::test::expectRestoresWhole(*processor);
    processor.reset();
}

// The message thread waits for the host thread (an LV2 host's UI thread may): every state call,
// construction and deletion included, must finish without it, and take no longer than it does
// with the message thread free.
TEST_F(HostThreadTest, HostCallsNeverWaitForTheMessageThread)
{
    const zv::test::RunningMessageThread messageThread;
    auto processor = std::make_unique<CorvaneProcessor>();
    setPlain(*processor, satDrive, 40.0f);

    std::promise<void> hostDone;
    auto hostFinished = hostDone.get_future().share();
    std::promise<void> blocked;
    juce::MessageManager::callAsync(
        [&blocked, hostFinished]
        {
            blocked.set_value();
            hostFinished.wait_for(60s);
        });
    blocked.get_future().wait();

    std::chrono::steady_clock::duration took{};
    std::thread host(
        [&]
        {
            const auto start = std::chrono::steady_clock::now();
            for (int round = 0; round < 3; ++round)
            {
                juce::MemoryBlock blob;
                processor->getStateInformation(blob);
                processor->setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
                processor->setPresetStateProperty("mute0", round != 1);
                auto another = std::make_unique<CorvaneProcessor>();
                another->setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
                another.reset();
            }
            took = std::chrono::steady_clock::now() - start;
            hostDone.set_value();
        });
    EXPECT_EQ(hostFinished.wait_for(60s), std::future_status::ready);
    host.join();

    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 2000);
    EXPECT_EQ(processor->parameterMap.at(satDrive)->get(), 40.0f);
    EXPECT_EQ(processor->getPresetStateProperty("mute0"), juce::var(true));
    processor.reset();
}

// A host as JUCE's VST3 wrapper meets it: what the plug-in tells it on the message thread
// (parameter changes, gestures, display updates) reaches it at once, and its edit callback takes a
// lock of its own, which its own thread holds while it saves or restores the plug-in's state. A
// call that came with the state lock held would leave the two threads waiting for each other.
// Like the wrapper, it drops what comes while it restores: the message thread may be inside a
// parameter's listener lock there, which the restore's own parameter changes need.
class LockingHost : public juce::AudioProcessorListener
{
public:
    explicit LockingHost(CorvaneProcessor& processor_) : processor(processor_)
    {
        processor.addListener(this);
    }
    ~LockingHost() override { processor.removeListener(this); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { edit(); }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override { edit(); }
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { edit(); }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { edit(); }

    std::mutex lock;
    std::atomic<bool> restoring{false};
    std::atomic<int> calls{0};
    std::atomic<int> callsWithStateLock{0};
    std::atomic<int> waitsGivenUp{0};

private:
    void edit()
    {
        // Calls on other threads are queued for the message thread, as the wrapper does.
        if (!juce::MessageManager::existsAndIsCurrentThread())
            return;
        ++calls;
        if (processor.stateLock.isHeldByCurrentThread())
            ++callsWithStateLock;
        const auto giveUp = std::chrono::steady_clock::now() + 2s;
        // Polled (the sanitizer cannot follow a timed lock): the wait ends, given up, when the
        // lock's holder waits for this thread.
        while (!restoring)
        {
            if (lock.try_lock())
            {
                lock.unlock();
                return;
            }
            if (std::chrono::steady_clock::now() > giveUp)
            {
                ++waitsGivenUp;
                return;
            }
            std::this_thread::sleep_for(100us);
        }
    }

    CorvaneProcessor& processor;
};

TEST_F(HostThreadTest, NothingReachesTheHostWithTheStateLockHeld)
{
    zv::test::RunningMessageThread messageThread;
    auto processor = std::make_unique<CorvaneProcessor>();
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);
    const auto preset = home.getFolder().getChildFile("Presets/Deep.zvp");
    setPlain(*processor, subGainB, -30.0f);
    setPlain(*processor, satDrive, 70.0f);
    ASSERT_TRUE(processor->savePreset(preset.getFullPathName(), false));

    LockingHost host(*processor);
    std::atomic<bool> saving{true};
    std::thread hostThread(
        [&]
        {
            juce::MemoryBlock blob;
            for (int n = 0; saving; ++n)
            {
                const bool restore = n % 4 == 3;
                host.restoring = restore;
                {
                    const std::lock_guard<std::mutex> hostLock(host.lock);
                    if (restore)
                        processor->setStateInformation(blob.getData(),
                                                       static_cast<int>(blob.getSize()));
                    else
                        processor->getStateInformation(blob);
                }
                host.restoring = false;
                std::this_thread::sleep_for(1ms);
            }
        });

    // A restore, a preset, a mute click, an A/B swap and its undo, each changing parameters.
    for (int round = 0; round < 60 && host.waitsGivenUp == 0; ++round)
        messageThread.call(
            [&]
            {
                setPlain(*processor, subGainA, round % 2 == 0 ? -6.0f : -18.0f);
                processor->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
                processor->loadPreset(preset.getFullPathName());
                processor->setPresetStateProperty("mute" + juce::String(round % 5), true);
                processor->deriveMuteParameters();
                processor->swapABState();
                processor->undo();
            });
    saving = false;
    hostThread.join();

    EXPECT_GT(host.calls, 0);
    EXPECT_EQ(host.callsWithStateLock, 0);
    EXPECT_EQ(host.waitsGivenUp, 0);
}

// The parameters' write-back runs on the message thread: deleting the instance on the host thread
// while it runs must wait for it, never for the message thread.
TEST_F(HostThreadTest, InstancesBuiltAndDeletedOnAHostThreadWhileTheMessageThreadRuns)
{
    const zv::test::RunningMessageThread messageThread;
    for (int i = 0; i < 30; ++i)
    {
        auto processor = std::make_unique<CorvaneProcessor>();
        processor->prepareToPlay(48000.0, 512);
        for (int key = 0; key < numParameters; ++key)
        {
            auto* parameter = processor->getParameters()[key];
            parameter->setValueNotifyingHost(1.0f - parameter->getValue());
        }
        // Around the moment the timer first writes the values back.
        std::this_thread::sleep_for(std::chrono::milliseconds(90 + (i * 7) % 40));
        processor.reset();
    }
}
} // namespace
