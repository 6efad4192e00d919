// The built VST3 and LV2 bundles in a host made of JUCE's own hosting classes: loading by
// absolute path, the parameters by identifier, latency, processing identical to corvane-render,
// state into a fresh instance, and bypass. Headless; each test gets a temporary home folder, so
// neither an installed copy of the plug-in nor the user's files take part.
#include "core/ParameterTable.h"
#include "tests/support/TemporaryHome.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using zv::xq::corvane::v1::parameterDefinitions;

constexpr int numParameters = zv::xq::corvane::v1::numParameters;
constexpr double sampleRate = 48000.0;
// Neither a divisor nor a multiple of the 1024-sample hop, so frames straddle blocks.
constexpr int blockSize = 480;

struct FormatCase
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> makeFormat;
    // Where the format finds the plug-in: the bundle, or for LV2 the folder that holds it.
    juce::String location;
    // The identifier the format's hosted parameter reports for one of ours.
    std::function<juce::String(const juce::String&)> hostParameterId;
    // The version in the plug-in's description; JUCE's LV2 host does not read it.
    const char* version;
};

const FormatCase formatCases[] = {
    {"VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); }, CORVANE_VST3_BUNDLE,
     // JUCE's VST3 wrapper derives the 31-bit parameter number from the identifier's hash:
     // sessions saved by a host store these numbers, so they must not change.
     [](const juce::String& id) {
         return juce::String(static_cast<juce::uint32>(id.hashCode()) & 0x7fffffffu);
     },
     "1.8.0"},
    {"LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); },
     juce::File(CORVANE_LV2_BUNDLE).getParentDirectory().getFullPathName(),
     // JUCE's LV2 wrapper writes each parameter as a patch property "<plug-in URI>:<identifier>".
     [](const juce::String& id) { return "des:" + juce::String(CORVANE_LV2_URI) + ":" + id; },
     ""},
};

void PrintTo(const FormatCase& format, std::ostream* stream)
{
    *stream << format.name;
}

// Bass notes from partials 2 to 8 over a fundamental at a tenth of the second partial's level,
// with slightly different mixes on the two channels.
juce::AudioBuffer<float> bassNotes(double rate, double seconds)
{
    const int length = static_cast<int>(rate * seconds);
    const double notes[] = {41.2, 55.0, 49.0, 36.7, 61.7, 43.7};
    const int noteLength = static_cast<int>(rate * 0.5);
    juce::AudioBuffer<float> buffer(2, length);
    for (int i = 0; i < length; ++i)
    {
        const double f0 = notes[static_cast<std::size_t>(i / noteLength) % std::size(notes)];
        const double t = double(i % noteLength) / rate;
        const double envelope = std::min(1.0, t * 200.0) * std::exp(-3.0 * t);
        double left = 0.0, right = 0.0;
        for (int k = 1; k <= 8; ++k)
        {
            const double amplitude = (k == 1 ? 0.03 : 0.3 / k);
            const double phase = juce::MathConstants<double>::twoPi * f0 * k * t;
            left += amplitude * std::sin(phase);
            right += amplitude * std::sin(phase + 0.3 * k);
        }
        buffer.setSample(0, i, static_cast<float>(0.5 * envelope * left));
        buffer.setSample(1, i, static_cast<float>(0.45 * envelope * right));
    }
    return buffer;
}

struct Comparison
{
    int mismatches = 0;
    int first = -1;
    float largest = 0.0f;
};

// Sample by sample, output from `fromSample` on against `expected` shifted by `delay`.
Comparison compare(const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& expected,
                   int delay, int fromSample)
{
    Comparison result;
    for (int c = 0; c < output.getNumChannels(); ++c)
        for (int i = fromSample; i < output.getNumSamples(); ++i)
        {
            const int source = i - delay;
            const float wanted = source >= 0 && source < expected.getNumSamples()
                                     ? expected.getSample(c, source)
                                     : 0.0f;
            const float difference = std::abs(output.getSample(c, i) - wanted);
            if (!(output.getSample(c, i) == wanted))
            {
                if (result.mismatches++ == 0)
                    result.first = i;
                result.largest = std::max(result.largest, difference);
            }
        }
    return result;
}

std::ostream& operator<<(std::ostream& stream, const Comparison& c)
{
    return stream << c.mismatches << " samples differ, first at " << c.first << ", largest by "
                  << c.largest;
}

class HostedPlugin : public ::testing::TestWithParam<FormatCase>
{
protected:
    void SetUp() override
    {
        format = GetParam().makeFormat();
        ASSERT_TRUE(findDescription(description)) << "no plug-in at " << GetParam().location;
    }

    bool findDescription(juce::PluginDescription& found)
    {
        juce::OwnedArray<juce::PluginDescription> descriptions;
        juce::String identifier = GetParam().location;
        if (auto* lv2 = dynamic_cast<juce::LV2PluginFormat*>(format.get()))
        {
            // Adds the build's folder to the folders the format scanned when it was created.
            const auto uris = lv2->searchPathsForPlugins(juce::FileSearchPath(identifier), true, false);
            if (!uris.contains(CORVANE_LV2_URI))
                return false;
            identifier = CORVANE_LV2_URI;
        }
        format->findAllTypesForFile(descriptions, identifier);
        if (descriptions.size() != 1)
            return false;
        found = *descriptions[0];
        return true;
    }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription(description, sampleRate, blockSize, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    // The host's view of the parameters: our identifier to the hosted parameter.
    std::map<juce::String, juce::HostedAudioProcessorParameter*> parametersOf(juce::AudioPluginInstance& plugin)
    {
        std::map<juce::String, juce::HostedAudioProcessorParameter*> byHostId;
        for (auto* parameter : plugin.getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
                byHostId[hosted->getParameterID()] = hosted;
        std::map<juce::String, juce::HostedAudioProcessorParameter*> byIdentifier;
        for (const auto& definition : parameterDefinitions())
        {
            const auto found = byHostId.find(GetParam().hostParameterId(definition.identifier));
            if (found != byHostId.end())
                byIdentifier[definition.identifier] = found->second;
        }
        return byIdentifier;
    }

    // As a user types it: the plain value as text, through the format's own conversion.
    void set(juce::AudioPluginInstance& plugin, const std::vector<std::pair<const char*, float>>& values)
    {
        auto parameters = parametersOf(plugin);
        for (const auto& [identifier, value] : values)
        {
            auto* parameter = parameters[identifier];
            ASSERT_NE(parameter, nullptr) << identifier;
            parameter->setValue(parameter->getValueForText(juce::String(value)));
        }
    }

    // The latency the host knows once the plug-in's announcement has reached it: a VST3 plug-in
    // announces a change through the host's message loop, an LV2 plug-in through its latency
    // port after a processed block. Waits at most a few seconds for `expected`.
    static int awaitLatency(juce::AudioPluginInstance& plugin, int expected)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;
        while (plugin.getLatencySamples() != expected && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        return plugin.getLatencySamples();
    }

    // A host hands parameter changes to the plug-in with the next block: one block of silence
    // delivers them (the silence gate lets leading silence through untouched).
    static void deliverParameters(juce::AudioPluginInstance& plugin)
    {
        juce::AudioBuffer<float> silence(2, blockSize);
        silence.clear();
        juce::MidiBuffer midi;
        plugin.processBlock(silence, midi);
        EXPECT_EQ(silence.getMagnitude(0, blockSize), 0.0f);
    }

    static juce::AudioBuffer<float> process(juce::AudioPluginInstance& plugin,
                                            const juce::AudioBuffer<float>& input)
    {
        juce::AudioBuffer<float> output(input);
        juce::MidiBuffer midi;
        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            const int length = std::min(blockSize, output.getNumSamples() - start);
            float* channels[] = {output.getWritePointer(0, start), output.getWritePointer(1, start)};
            juce::AudioBuffer<float> block(channels, 2, length);
            plugin.processBlock(block, midi);
        }
        return output;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    zv::test::TemporaryHome home;
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
};

TEST_P(HostedPlugin, LoadsWithTheFortyEightParametersFoundByIdentifier)
{
    EXPECT_EQ(description.name, "Corvane");
    EXPECT_EQ(description.manufacturerName, "Vandrell");
    EXPECT_EQ(description.version, GetParam().version);
    EXPECT_FALSE(description.isInstrument);
    EXPECT_EQ(description.numInputChannels, 2);
    EXPECT_EQ(description.numOutputChannels, 2);

    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->getName(), "Corvane");
    EXPECT_EQ(plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ(plugin->getMainBusNumOutputChannels(), 2);

    const auto parameters = parametersOf(*plugin);
    for (const auto& definition : parameterDefinitions())
    {
        SCOPED_TRACE(definition.identifier);
        const auto found = parameters.find(definition.identifier);
        ASSERT_NE(found, parameters.end());
        EXPECT_EQ(found->second->getName(100), definition.name);
    }
    EXPECT_EQ(parameters.size(), static_cast<std::size_t>(numParameters));

    // Beside them only the bypass switch the format adds.
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE(bypass, nullptr);
    for (const auto& [identifier, parameter] : parameters)
        EXPECT_NE(parameter, bypass) << identifier;
    EXPECT_EQ(plugin->getParameters().size(), numParameters + 1);
}

TEST_P(HostedPlugin, ReportsFourHopsOfLatency)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    for (const auto& [rate, latency] : {std::pair{48000.0, 4096}, std::pair{96000.0, 8192}})
    {
        SCOPED_TRACE(rate);
        plugin->prepareToPlay(rate, blockSize);
        deliverParameters(*plugin);
        EXPECT_EQ(awaitLatency(*plugin, latency), latency);
        plugin->releaseResources();
    }
}

TEST_P(HostedPlugin, ProcessesAFileIdenticallyToTheRenderTool)
{
    const std::vector<std::pair<const char*, float>> settings = {
        {"sub_gain_dB_A", -6.0f}, {"sub_gain_dB_B", -6.0f}, {"sub_gain_dB_C", -6.0f},
        {"sub_drive_A", 20.0f},   {"sat_gain_dB", -6.0f},   {"sat_drive", 30.0f},
        {"sat_lowpass", 250.0f},
    };
    const auto input = bassNotes(sampleRate, 3.0);

    // The render tool, on the same signal written losslessly as 32-bit float.
    const juce::File folder = home.getFolder();
    const juce::File inputFile = folder.getChildFile("in.wav");
    const juce::File renderedFile = folder.getChildFile("rendered.wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(inputFile.createOutputStream().release(), sampleRate, 2, 32, {}, 0));
        ASSERT_NE(writer, nullptr);
        ASSERT_TRUE(writer->writeFromAudioSampleBuffer(input, 0, input.getNumSamples()));
    }
    juce::StringArray command{CORVANE_RENDER_PATH, inputFile.getFullPathName(),
                              renderedFile.getFullPathName(), "--raw", "--block",
                              juce::String(blockSize)};
    for (const auto& [identifier, value] : settings)
        command.addArray({"--param", juce::String(identifier) + "=" + juce::String(value)});
    juce::ChildProcess render;
    ASSERT_TRUE(render.start(command));
    const juce::String renderOutput = render.readAllProcessOutput();
    ASSERT_TRUE(render.waitForProcessToFinish(60000));
    ASSERT_EQ(render.getExitCode(), 0u) << renderOutput;
    juce::AudioBuffer<float> rendered;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader(
            wav.createReaderFor(renderedFile.createInputStream().release(), true));
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->lengthInSamples, input.getNumSamples());
        rendered.setSize(2, input.getNumSamples());
        ASSERT_TRUE(reader->read(&rendered, 0, input.getNumSamples(), 0, true, true));
    }

    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    plugin->prepareToPlay(sampleRate, blockSize);
    set(*plugin, settings);
    deliverParameters(*plugin);
    const auto output = process(*plugin, input);

    const Comparison againstRender = compare(output, rendered, 0, 0);
    EXPECT_EQ(againstRender.mismatches, 0) << againstRender;
    // The settings took effect in both: the output is not merely the delayed input.
    const Comparison againstInput = compare(output, input, awaitLatency(*plugin, 4096), 0);
    EXPECT_GT(againstInput.largest, 0.01f) << againstInput;
}

TEST_P(HostedPlugin, StateRestoresEveryValueInAFreshInstance)
{
    const std::vector<std::pair<const char*, float>> settings = {
        {"sub_Xover_B", 80.0f},   {"sub_gain_dB_C", -12.5f}, {"sub_drive_A", 42.0f},
        {"sat_lowpass", 612.5f},  {"output_gain_dB", 3.0f},  {"dry_mute", 1.0f},
        {"sub_lowest_freq", 17.3f}, {"LFE_mix_7", 25.0f},
    };
    juce::MemoryBlock state;
    std::map<juce::String, std::pair<float, juce::String>> expected;
    {
        auto plugin = load();
        ASSERT_NE(plugin, nullptr);
        plugin->prepareToPlay(sampleRate, blockSize);
        set(*plugin, settings);
        deliverParameters(*plugin);
        plugin->getStateInformation(state);
        for (const auto& [identifier, parameter] : parametersOf(*plugin))
            expected[identifier] = {parameter->getValue(), parameter->getCurrentValueAsText()};
    }
    ASSERT_GT(state.getSize(), 0u);

    // Restored before activation, as a host opening a session does.
    auto fresh = load();
    ASSERT_NE(fresh, nullptr);
    fresh->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    fresh->prepareToPlay(sampleRate, blockSize);
    deliverParameters(*fresh);
    const auto restored = parametersOf(*fresh);
    ASSERT_EQ(restored.size(), expected.size());
    for (const auto& [identifier, parameter] : restored)
    {
        SCOPED_TRACE(identifier);
        EXPECT_EQ(parameter->getValue(), expected[identifier].first);
        EXPECT_EQ(parameter->getCurrentValueAsText(), expected[identifier].second);
    }
    for (const auto& [identifier, value] : settings)
        EXPECT_NEAR(restored.at(identifier)->getCurrentValueAsText().getFloatValue(), value, 0.05f)
            << identifier;
}

TEST_P(HostedPlugin, BypassGivesTheInputBackDelayedByTheLatency)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    plugin->prepareToPlay(sampleRate, blockSize);
    // Bypass wins over an effect that would otherwise change the signal.
    set(*plugin, {{"sub_gain_dB_A", -6.0f}, {"sat_gain_dB", -6.0f}, {"sat_drive", 30.0f}});
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE(bypass, nullptr);
    bypass->setValue(1.0f);
    deliverParameters(*plugin);

    const auto input = bassNotes(sampleRate, 2.0);
    const auto output = process(*plugin, input);
    const int latency = awaitLatency(*plugin, 4096);
    ASSERT_EQ(latency, 4096);
    const Comparison result = compare(output, input, latency, latency);
    EXPECT_EQ(result.mismatches, 0) << result;
    // Before the delayed input arrives the output is silent but for a residue near -200 dBFS in
    // the second hop, which the engine leaves at its default settings too.
    for (int c = 0; c < 2; ++c)
        EXPECT_LT(output.getMagnitude(c, 0, latency), 1.0e-6f) << "channel " << c;
}

// JUCE's LV2 wrapper runs the plug-in's message thread on a thread of its own, so this host's
// thread is a foreign one to the plug-in: instances built, played, saved, restored and deleted here
// race the plug-in's timers unless the plug-in holds its message thread around them.
TEST_P(HostedPlugin, InstancesLiveAndDieOnAThreadThatIsNotThePluginsMessageThread)
{
    if (std::string(GetParam().name) != "LV2")
        GTEST_SKIP() << "VST3 hosts make these calls on the message thread";
    juce::MemoryBlock state;
    for (int i = 0; i < 12; ++i)
    {
        auto plugin = load();
        ASSERT_NE(plugin, nullptr);
        plugin->prepareToPlay(sampleRate, blockSize);
        // Values that keep the plug-in's parameter tree writing back, restores that replace the
        // tree under it, until about the moment the instance goes.
        const auto end = juce::Time::getMillisecondCounter() + 100 + static_cast<juce::uint32>(i * 7 % 40);
        for (int n = 0; juce::Time::getMillisecondCounter() < end; ++n)
        {
            set(*plugin, {{"sub_gain_dB_A", -6.0f - static_cast<float>(n % 20)}, {"sat_drive", static_cast<float>(n % 90)}});
            deliverParameters(*plugin);
            if (!state.isEmpty() && n % 2 == 0)
                plugin->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
            plugin->getStateInformation(state);
            ASSERT_GT(state.getSize(), 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, HostedPlugin, ::testing::ValuesIn(formatCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
