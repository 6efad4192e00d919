/*
 * Drives the processor as a host would and checks its answers: the bus layouts it accepts, fixed
 * properties, parameter notices under each wrapper type, latency per sample rate, pass-through
 * when no engine can be built, engine rebuilds on a rate change, the bypass delay, LFE routing,
 * level snapshots and an allocation-free block path. Helpers build single-bus layouts, set
 * parameters through the value tree state, generate a bass signal and sum each output channel's
 * energy, with a running time shared across runs so consecutive runs continue one signal. Failure
 * logging and settings reads run in a child program at CORVANE_PROCESSOR_CHILD_PATH, whose printed
 * output and the error log in the temporary home are compared with what each mode must leave.
 */
#include "core/CorvaneProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/GuardedState.h"
#include "tests/support/TemporaryHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <sys/stat.h>

using zv::xq::corvane::v1::CorvaneProcessor;
using Set = juce::AudioChannelSet;

namespace
{
// The child-process tests look for the error log and the settings folder under the temporary home.
class CorvaneProcessorTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    zv::test::TemporaryHome home;
};

// One input and one output bus, the shape the layout check and setBusesLayout receive.
juce::AudioProcessor::BusesLayout layoutOf(const Set& input, const Set& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(input);
    layout.outputBuses.add(output);
    return layout;
}

// 7.1 gives eight channels with an LFE; discrete channels are appended from index 8, so
// withLfe(16) has 16 channels and any count up to 8 gives plain 7.1.
Set withLfe(int channels)
{
    Set set = Set::create7point1();
    for (int i = 8; i < channels; ++i)
        set.addChannel(static_cast<Set::ChannelType>(Set::discreteChannel0 + i));
    return set;
}

// Goes through the host's path: the plain value is normalised and sent with setValueNotifyingHost.
// A failed ASSERT returns from this helper only, so the calling test goes on.
void setParameter(CorvaneProcessor& processor, const char* id, float value)
{
    auto* parameter = zv::test::guarded(processor).valueTreeState.getParameter(id);
    ASSERT_NE(parameter, nullptr) << id;
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// Bass notes with no fundamental, a little quieter channel by channel.
float bass(int channel, std::int64_t t)
{
    // Harmonics 2 to 8 of 30 Hz at 48 kHz with amplitude 0.3/k, so the peak stays under 0.3 ×
    // 1.718 ≈ 0.52; channel 2, for example, is scaled by 0.9.
    double v = 0.0;
    for (int k = 2; k <= 8; ++k)
        v += 0.3 / k * std::sin(2.0 * M_PI * 30.0 * k * double(t) / 48000.0 + 0.3 * k);
    return static_cast<float>((1.0 - 0.05 * channel) * v);
}

// Runs `blocks` blocks of `size` samples; returns the energy of each output channel.
std::vector<double> run(CorvaneProcessor& processor, int blocks, int size, std::int64_t& time)
{
    // The channel count comes from the inputs; every layout these tests set has as many outputs.
    const int channels = processor.getTotalNumInputChannels();
    std::vector<double> energy(static_cast<std::size_t>(channels), 0.0);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        // A fresh buffer each block, filled from the running time, so the signal runs on across
        // blocks and across calls that share `time`.
        juce::AudioBuffer<float> buffer(channels, size);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < size; ++i)
                buffer.setSample(c, i, bass(c, time + i));
        time += size;
        processor.processBlock(buffer, midi);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < size; ++i)
                energy[static_cast<std::size_t>(c)] += double(buffer.getSample(c, i)) * buffer.getSample(c, i);
    }
    return energy;
}
} // namespace

// The cases show the rule: input and output alike, more than two channels only with an LFE
// channel, at most 16 channels, and no disabled bus.
TEST_F(CorvaneProcessorTest, LayoutRule)
{
    CorvaneProcessor processor;
    const struct
    {
        const char* name;
        Set input, output;
        bool accepted;
    } cases[] = {
        {"mono", Set::mono(), Set::mono(), true},
        {"stereo", Set::stereo(), Set::stereo(), true},
        {"5.1", Set::create5point1(), Set::create5point1(), true},
        {"L-R-LFE", Set::channelSetWithChannels({Set::left, Set::right, Set::LFE}),
         Set::channelSetWithChannels({Set::left, Set::right, Set::LFE}), true},
        {"16 with LFE", withLfe(16), withLfe(16), true},
        {"mono to stereo", Set::mono(), Set::stereo(), false},
        {"disabled output", Set::stereo(), Set::disabled(), false},
        {"disabled input", Set::disabled(), Set::stereo(), false},
        {"LCR", Set::createLCR(), Set::createLCR(), false},
        {"quad", Set::quadraphonic(), Set::quadraphonic(), false},
        {"discrete 3", Set::discreteChannels(3), Set::discreteChannels(3), false},
        {"17 with LFE", withLfe(17), withLfe(17), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(processor.checkBusesLayoutSupported(layoutOf(c.input, c.output)), c.accepted) << c.name;
}

TEST_F(CorvaneProcessorTest, FixedAnswersAndBusesEnabledFromTheStart)
{
    CorvaneProcessor processor;
    EXPECT_EQ(processor.getName(), "Corvane");
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.1);
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), "Current Setting"); // hosts list it as a preset
    EXPECT_FALSE(processor.hasEditor()); // programs without a window link no editor
    EXPECT_EQ(processor.getParameters().size(), 48);
    // Both default buses are stereo and enabled before any layout is set.
    EXPECT_EQ(processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ(processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ(processor.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(processor.abState.load(), 0);
}

// JUCE's LV2 wrapper starts listening only after it built the processor and passes on only what
// changes: under it the first preparation sends every value once. Other wrappers read the values
// themselves and hear nothing (a VST3 host would take the sends for 48 edits).
TEST_F(CorvaneProcessorTest, UnderLV2TheFirstPreparationSendsEveryValueOnce)
{
    struct Host : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override
        {
            ++changes;
        }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
        int changes = 0;
    };
    using Type = juce::AudioProcessor::WrapperType;
    for (const auto& [type, expected] :
         {std::pair{Type::wrapperType_LV2, 48}, std::pair{Type::wrapperType_VST3, 0},
          std::pair{Type::wrapperType_Standalone, 0}})
    {
        // JUCE reads the wrapper type when a processor is built, so it is set just before and
        // reset just after, leaving later processors in this process with the undefined type.
        juce::AudioProcessor::setTypeOfNextNewPlugin(type);
        CorvaneProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin(Type::wrapperType_Undefined);
        Host host;
        processor.addListener(&host);
        // Two preparations: 48 and not 96 shows that only the first one sends.
        for (int i = 0; i < 2; ++i)
        {
            processor.prepareToPlay(48000.0, 512);
            processor.releaseResources();
        }
        processor.removeListener(&host);
        EXPECT_EQ(host.changes, expected) << type;
    }
}

TEST_F(CorvaneProcessorTest, LatencyFollowsTheRateAndStaysOnARefusedOne)
{
    CorvaneProcessor processor;
    EXPECT_EQ(processor.getLatencySamples(), 4096) << "for hosts that ask before preparing";
    for (const auto& [rate, latency] : {std::pair{44100.0, 4096}, {48000.0, 4096}, {96000.0, 8192}})
    {
        processor.prepareToPlay(rate, 512);
        EXPECT_EQ(processor.getLatencySamples(), latency) << rate;
    }
    const auto* engine = processor.getEngine();
    // 50 kHz is refused: latency and engine stay those of the 96 kHz preparation.
    processor.prepareToPlay(50000.0, 512);
    EXPECT_EQ(processor.getLatencySamples(), 8192);
    EXPECT_EQ(processor.getEngine(), engine) << "the previous engine keeps running";
}

// Without an engine the audio passes undelayed: a host told 4096 samples would misalign the track.
TEST_F(CorvaneProcessorTest, AFreshInstanceAtARefusedRateReportsNoLatency)
{
    for (const double rate : {22050.0, 24000.0, 32000.0, 50000.0})
    {
        CorvaneProcessor processor;
        // The rate is set as a host does before preparing; sample 17 unchanged shows the block
        // passed through undelayed.
        processor.setRateAndBufferSizeDetails(rate, 256);
        processor.prepareToPlay(rate, 256);
        EXPECT_EQ(processor.getEngine(), nullptr) << rate;
        EXPECT_EQ(processor.getLatencySamples(), 0) << rate;

        juce::AudioBuffer<float> buffer(2, 256);
        for (int i = 0; i < 256; ++i)
            buffer.setSample(0, i, bass(0, i));
        const juce::AudioBuffer<float> input(buffer);
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
        EXPECT_EQ(buffer.getSample(0, 17), input.getSample(0, 17)) << rate;
    }

    // Released and prepared again at a refused rate: no engine, no delay.
    CorvaneProcessor processor;
    processor.prepareToPlay(48000.0, 256);
    processor.releaseResources();
    // The release dropped the 48 kHz engine, so at the refused rate no latency is reported.
    processor.prepareToPlay(32000.0, 256);
    EXPECT_EQ(processor.getLatencySamples(), 0);
}

// At a refused rate the engine is not rebuilt on every block: a block allocates nothing, and a
// change of the rate is what makes the next block try again.
TEST_F(CorvaneProcessorTest, ARefusedRateIsRetriedOnlyWhenTheSettingsChange)
{
    CorvaneProcessor processor;
    processor.setRateAndBufferSizeDetails(32000.0, 64);
    processor.prepareToPlay(32000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi); // its one "No processor" line

    {
        // Counts allocations only within this scope, after the first block has done its logging.
        zv::test::AllocationCounter counter;
        for (int b = 0; b < 100; ++b)
            processor.processBlock(buffer, midi);
        EXPECT_EQ(counter.count(), 0u);
    }
    EXPECT_EQ(processor.getEngine(), nullptr);

    // Only the settings change, with no prepareToPlay: the next block itself tries again and
    // builds an engine at 48 kHz.
    processor.setRateAndBufferSizeDetails(48000.0, 64);
    processor.processBlock(buffer, midi);
    ASSERT_NE(processor.getEngine(), nullptr);
    EXPECT_EQ(processor.getStaticParameters()->sample_rate, 48000);
}

TEST_F(CorvaneProcessorTest, OneEngineAcrossBlocksAndANewOneWhenTheRateChanges)
{
    CorvaneProcessor processor;
    processor.setRateAndBufferSizeDetails(48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    const auto* first = processor.getEngine();
    ASSERT_NE(first, nullptr);
    std::int64_t time = 0;
    run(processor, 20, 256, time);
    EXPECT_EQ(processor.getEngine(), first);

    // The host switches rate between blocks: the next block builds the engine anew.
    processor.setRateAndBufferSizeDetails(96000.0, 256);
    run(processor, 1, 256, time);
    ASSERT_NE(processor.getEngine(), nullptr);
    // The engine built in the block already has the 96 kHz latency; the processor's reported
    // latency is read after the following prepareToPlay.
    EXPECT_EQ(processor.getEngine()->latency(), 8192u);
    EXPECT_EQ(processor.getStaticParameters()->sample_rate, 96000);
    processor.prepareToPlay(96000.0, 256);
    EXPECT_EQ(processor.getLatencySamples(), 8192);

    processor.releaseResources();
    EXPECT_EQ(processor.getEngine(), nullptr);
    processor.prepareToPlay(48000.0, 256);
    ASSERT_NE(processor.getEngine(), nullptr) << "prepared again after a release";
}

// Gains are cut and dry is muted so that processed audio would differ; in both modes the output
// must equal the input delayed by exactly the latency, bit for bit.
TEST_F(CorvaneProcessorTest, BypassAndSoftBypassGiveTheDelayedInput)
{
    for (const bool soft : {false, true})
    {
        CorvaneProcessor processor;
        setParameter(processor, "sub_gain_dB_A", -3.0f);
        setParameter(processor, "sat_gain_dB", -3.0f);
        setParameter(processor, "output_gain_dB", -6.0f);
        setParameter(processor, "dry_mute", 1.0f);
        processor.setSoftBypass(soft);
        processor.setRateAndBufferSizeDetails(48000.0, 512);
        processor.prepareToPlay(48000.0, 512);
        const int latency = processor.getLatencySamples();

        juce::MidiBuffer midi;
        // 12 × 1024 = 12288 samples in 24 blocks of 512; with 4096 samples of latency at 48 kHz,
        // 8192 samples are compared.
        juce::AudioBuffer<float> all(2, 12 * 1024);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < all.getNumSamples(); ++i)
                all.setSample(c, i, bass(c, i));
        const juce::AudioBuffer<float> input(all);
        for (int start = 0; start < all.getNumSamples(); start += 512)
        {
            // Refers into `all` at offset `start` without copying, so each block is processed in
            // place and `all` ends as the output; `input` was copied before.
            juce::AudioBuffer<float> block(all.getArrayOfWritePointers(), 2, start, 512);
            if (soft)
                processor.processBlock(block, midi);
            else
                processor.processBlockBypassed(block, midi);
        }
        for (int c = 0; c < 2; ++c)
            for (int i = latency; i < all.getNumSamples(); ++i)
                ASSERT_EQ(all.getSample(c, i), input.getSample(c, i - latency)) << soft << " " << i;
    }
}

TEST_F(CorvaneProcessorTest, SubsFollowTheLfeChannelWhenTheLayoutChanges)
{
    CorvaneProcessor processor;
    setParameter(processor, "sub_gain_dB_A", 0.0f);
    setParameter(processor, "sub_gain_dB_B", 0.0f);
    setParameter(processor, "sub_gain_dB_C", 0.0f);
    setParameter(processor, "dry_mute", 1.0f); // the LFE original follows it at POST
    const Set lrLfe = Set::channelSetWithChannels({Set::left, Set::right, Set::LFE});
    std::int64_t time = 0;
    for (const Set& layout : {lrLfe, Set::create5point1(), lrLfe})
    {
        ASSERT_TRUE(processor.setBusesLayout(layoutOf(layout, layout)));
        processor.setRateAndBufferSizeDetails(48000.0, 512);
        processor.prepareToPlay(48000.0, 512);
        // LFE is at index 2 of L-R-LFE and at index 3 in JUCE's 5.1 order, so the engine's LFE
        // channel must follow the layout there and back.
        const int lfe = layout.getChannelIndexForType(Set::LFE);
        EXPECT_EQ(processor.getStaticParameters()->lfe_channel, lfe);
        run(processor, 16, 512, time); // past the latency
        const auto energy = run(processor, 16, 512, time);
        for (int c = 0; c < layout.size(); ++c)
        {
            // Only the LFE channel carries sound; with dry muted, every other channel must be
            // exactly silent.
            if (c == lfe)
                EXPECT_GT(energy[static_cast<std::size_t>(c)], 1e-3) << layout.getDescription() << " " << c;
            else
                EXPECT_EQ(energy[static_cast<std::size_t>(c)], 0.0) << layout.getDescription() << " " << c;
        }
    }
}

TEST_F(CorvaneProcessorTest, LevelsArePublishedAndSilentWithoutAnEngine)
{
    CorvaneProcessor processor;
    const float minusInfinity = -std::numeric_limits<float>::infinity();
    // Before any preparation every snapshot value reads minus infinity.
    for (std::size_t i = 0; i < zv::corvane::v1::LevelSnapshot::num_values; ++i)
        ASSERT_EQ(processor.getLevelSnapshot().value(i), minusInfinity);

    processor.setRateAndBufferSizeDetails(48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    std::int64_t time = 0;
    run(processor, 12, 512, time);
    const auto levels = processor.getLevelSnapshot();
    EXPECT_GT(levels.output[0].rms, -40.0f);
    EXPECT_GT(levels.original[1].peak, -40.0f);
    // Channel 2 does not exist in the stereo default, so its level stays minus infinity.
    EXPECT_EQ(levels.output[2].rms, minusInfinity);

    processor.prepareToPlay(44100.0, 512); // a rebuild starts from silence
    EXPECT_EQ(processor.getLevelSnapshot().output[0].rms, minusInfinity);
    run(processor, 1, 512, time);
    processor.releaseResources();
    // A release clears the levels as well, not only a rebuild.
    EXPECT_EQ(processor.getLevelSnapshot().output[0].peak, minusInfinity);
}

TEST_F(CorvaneProcessorTest, BlockPathAllocatesNothing)
{
    CorvaneProcessor processor;
    setParameter(processor, "sub_gain_dB_B", -6.0f);
    setParameter(processor, "sat_gain_dB", -6.0f);
    processor.setSoftBypass(false);
    processor.setRateAndBufferSizeDetails(48000.0, 300);
    processor.prepareToPlay(48000.0, 300);
    juce::AudioBuffer<float> buffer(2, 300);
    juce::MidiBuffer midi;
    std::int64_t time = 0;
    // Four blocks run first, so work done on the earliest blocks stays outside the count; 300
    // samples is a block size that is not a power of two.
    run(processor, 4, 300, time);

    zv::test::AllocationCounter counter;
    for (int b = 0; b < 40; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 300; ++i)
                buffer.setSample(c, i, bass(c, time + i));
        time += 300;
        processor.processBlock(buffer, midi);
        (void)processor.getLevelSnapshot();
    }
    EXPECT_EQ(counter.count(), 0u);
}

namespace
{
struct ChildOutcome
{
    juce::String output;
    juce::StringArray logLines;
};

// Runs the child program with a mode and a block count; if it fails to start, the empty outcome
// fails the caller's expectations. Output is read until the child closes it, then the log in the
// given home is split into non-empty lines.
ChildOutcome runChild(const juce::File& home, const juce::String& mode, int blocks)
{
    juce::ChildProcess child;
    ChildOutcome outcome;
    if (!child.start(juce::StringArray{CORVANE_PROCESSOR_CHILD_PATH, mode, juce::String(blocks)}))
        return outcome;
    outcome.output = child.readAllProcessOutput().trim();
    child.waitForProcessToFinish(30000);
    outcome.logLines.addLines(home.getChildFile("vandrell.error.log").loadFileAsString());
    outcome.logLines.removeEmptyStrings();
    return outcome;
}
} // namespace

// Each mode runs five blocks, and each expected line appears only once however many blocks run.
TEST_F(CorvaneProcessorTest, FailuresLeaveTheAudioAloneAndLogOneLineEach)
{
    const int blocks = 5;
    {
        // The refused construction once at prepareToPlay, the missing engine once at the first
        // block: not two lines per block, which would fill the disk of a host left playing.
        const auto outcome = runChild(home.getFolder(), "unsupported-rate", blocks);
        EXPECT_EQ(outcome.output, "untouched");
        EXPECT_EQ(outcome.logLines, (juce::StringArray{"Unable to construct, invalid static parameters",
                                                       "No processor"}));
    }
    {
        const auto outcome = runChild(home.getFolder(), "released", blocks);
        EXPECT_EQ(outcome.output, "untouched");
        EXPECT_EQ(outcome.logLines, juce::StringArray{"No processor"});
    }
    {
        const auto outcome = runChild(home.getFolder(), "too-many-channels", blocks);
        EXPECT_EQ(outcome.output, "untouched");
        EXPECT_EQ(outcome.logLines, juce::StringArray{"Unable to process"});
    }
}

// Settings files that a host's restore or an opening window would read: a pipe in place of the
// user's, a huge file in place of the shared one. Neither may hold the host; both read as empty,
// each with one line in the error log.
TEST_F(CorvaneProcessorTest, RefusedSettingsFilesNeverHoldTheHost)
{
    const auto folder = home.getFolder().getChildFile(".config/Vandrell");
    ASSERT_TRUE(folder.getChildFile("Shared").createDirectory());
    const auto userFile = folder.getChildFile("corvane1plugin.settings");
    const auto sharedFile = folder.getChildFile("Shared/corvane1plugin.settings");
    // A FIFO at the user's settings path: opening it for reading waits for a writer, so the
    // restore runs in a child that is killed after 30 s.
    ASSERT_EQ(::mkfifo(userFile.getFullPathName().toRawUTF8(), 0600), 0);
    {
        juce::FileOutputStream huge(sharedFile);
        ASSERT_TRUE(huge.openedOk());
        huge << "<PROPERTIES>";
        // Seeking to 64 MiB before the closing tag makes the file far larger than the 1 MiB named
        // in the expected log line.
        ASSERT_TRUE(huge.setPosition(64 * 1024 * 1024));
        huge << "</PROPERTIES>";
    }

    juce::ChildProcess child;
    ASSERT_TRUE(child.start(juce::StringArray{CORVANE_PROCESSOR_CHILD_PATH, "restore", "2"}));
    const bool finished = child.waitForProcessToFinish(30000);
    if (!finished)
        child.kill();
    EXPECT_TRUE(finished) << "the restore did not return";
    // Both files read as empty, so the restore reports the default preset folder.
    EXPECT_EQ(
        child.readAllProcessOutput().trim(),
        "restored " +
            zv::xq::SettingsClient("Vandrell", "corvane", 1, "Corvane").getDefaultPresetFolder());

    juce::StringArray lines;
    lines.addLines(home.getFolder().getChildFile("vandrell.error.log").loadFileAsString());
    lines.removeEmptyStrings();
    // Sorted so the two lines compare in a fixed order, whatever order they were logged in.
    lines.sort(false);
    EXPECT_EQ(lines.joinIntoString("\n"),
              "Unable to read settings, larger than 1 MiB: " + sharedFile.getFullPathName() + "\n" +
                  "Unable to read settings, not a regular file: " + userFile.getFullPathName());
}
