// What the audio thread pays for a block with host automation: the processor's block takes no
// lock and allocates nothing, and a host's change of a parameter costs only what JUCE's parameter
// machinery costs (the same for a parameter the plug-in watches as for one it does not), with the
// window closed and open, and while the user drags a linked control.
#include "core/LinkWatcher.h"
#include "tests/editor/ShellFixture.h"
#include "tests/support/ThreadCostCounter.h"

#include <iostream>
#include <thread>

namespace
{
using namespace zv::xq::corvane::v1;
using zv::test::ThreadCostCounter;
using zv::test::ThreadCosts;

class AudioThreadTest : public zv::test::ShellFixture
{
};

TEST_F(AudioThreadTest, BlocksTakeNoLockAndHostAutomationCostsNothingOfOurs)
{
    constexpr int blocks = 400;
    // As a host's wrapper prepares it.
    processor.setRateAndBufferSizeDetails(48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    processor.linkWatcher->setLinked(0, true);
    processor.linkWatcher->setLinked(1, true);
    auto* watched = processor.parameterMap.at(subDriveA); // linked, so the watcher follows it
    auto* unwatched = processor.parameterMap.at(satDrive);
    auto* follower = processor.parameterMap.at(subDriveB);

    struct Case
    {
        bool windowOpen;
        bool dragging;
    };
    for (const auto& c :
         {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}})
    {
        SCOPED_TRACE(testing::Message()
                     << "window open " << c.windowOpen << ", dragging " << c.dragging);
        std::unique_ptr<zv::xq::PluginEditor> editor;
        if (c.windowOpen)
            editor = openEditor();
        if (c.dragging)
        {
            processor.linkWatcher->captureReferences(0);
            watched->beginChangeGesture();
        }
        const float followerBefore = follower->get();

        ThreadCosts block, watchedChange, unwatchedChange;
        std::thread audio(
            [&]
            {
                juce::AudioBuffer<float> buffer(2, 256);
                juce::MidiBuffer midi;
                for (int n = 0; n < blocks; ++n)
                {
                    const float value = static_cast<float>(n % 100) / 100.0f;
                    {
                        const ThreadCostCounter counter;
                        watched->setValueNotifyingHost(value);
                        watchedChange += counter.costs();
                    }
                    {
                        const ThreadCostCounter counter;
                        unwatched->setValueNotifyingHost(value);
                        unwatchedChange += counter.costs();
                    }
                    buffer.clear();
                    const ThreadCostCounter counter;
                    processor.processBlock(buffer, midi);
                    block += counter.costs();
                }
            });
        audio.join();
        std::cout << "per " << blocks << " blocks, window " << (c.windowOpen ? "open" : "closed")
                  << (c.dragging ? ", dragging" : "") << ": block " << block << "; watched "
                  << watchedChange << "; unwatched " << unwatchedChange << "\n";

        EXPECT_EQ(block, ThreadCosts{});
        EXPECT_EQ(watchedChange, unwatchedChange);
        EXPECT_EQ(follower->get(), followerBefore); // a host's change drags no other column

        if (c.dragging)
        {
            watched->endChangeGesture();
            processor.linkWatcher->endAllGestures();
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    }
}
} // namespace
