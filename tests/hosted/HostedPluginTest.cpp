// The built VST3 and LV2 bundles in a host made of JUCE's own hosting classes: loading by
// absolute path, the parameters by identifier, latency, processing identical to corvane-render,
// state into a fresh instance, damaged states, and bypass. Headless; each test gets a temporary home folder, so
// neither an installed copy of the plug-in nor the user's files take part.
#include "core/ParameterTable.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TreeBytes.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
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

// The plug-in's state as the host stores it inside its own, and what the plug-in's wrapper
// makes of it: a VST3 host keeps the component's bytes (Base64 in an XML document, in JUCE's
// host); JUCE's LV2 host writes Turtle in which the plug-in's bytes are a string of JUCE's Base64
// text, "<size>.<characters>", which the wrapper decodes.
struct StoredState
{
    std::function<juce::MemoryBlock(const juce::MemoryBlock& hostState)> of;
    std::function<juce::MemoryBlock(const juce::MemoryBlock& hostState, const juce::MemoryBlock& stored)> with;
    std::function<juce::MemoryBlock(const juce::MemoryBlock& stored)> decoded;
    std::function<juce::MemoryBlock(const juce::MemoryBlock& pluginBytes)> encoded;
};

juce::MemoryBlock vst3ComponentState(const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock stored;
    const auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    if (xml != nullptr)
        if (const auto* component = xml->getChildByName("IComponent"))
            stored.fromBase64Encoding(component->getAllSubText());
    return stored;
}

juce::MemoryBlock vst3WithComponentState(const juce::MemoryBlock& hostState, const juce::MemoryBlock& stored)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    auto* component = xml != nullptr ? xml->getChildByName("IComponent") : nullptr;
    if (component == nullptr)
        return {};
    component->deleteAllTextElements();
    component->addTextElement(stored.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary(*xml, result);
    return result;
}

// Where the string of the wrapper's state property starts and ends in JUCE's LV2 host state.
juce::Range<int> lv2StateString(const juce::String& turtle)
{
    const int property = turtle.indexOf(juce::String(CORVANE_LV2_URI) + ":StateString>");
    const int start = property < 0 ? -1 : turtle.indexOfChar(property, '"') + 1;
    const int end = start <= 0 ? -1 : turtle.indexOfChar(start, '"');
    return end < 0 ? juce::Range<int>() : juce::Range<int>(start, end);
}

juce::MemoryBlock lv2StateText(const juce::MemoryBlock& hostState)
{
    const auto turtle = hostState.toString();
    const auto text = turtle.substring(lv2StateString(turtle).getStart(), lv2StateString(turtle).getEnd());
    return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::MemoryBlock lv2WithStateText(const juce::MemoryBlock& hostState, const juce::MemoryBlock& stored)
{
    const auto turtle = hostState.toString();
    const auto range = lv2StateString(turtle);
    const auto replaced = turtle.substring(0, range.getStart()) + stored.toString() + turtle.substring(range.getEnd());
    return juce::MemoryBlock(replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
}

const StoredState vst3Stored{
    vst3ComponentState, vst3WithComponentState, [](const juce::MemoryBlock& b) { return b; },
    [](const juce::MemoryBlock& b) { return b; }};

const StoredState lv2Stored{
    lv2StateText, lv2WithStateText,
    [](const juce::MemoryBlock& text) {
        juce::MemoryBlock bytes;
        bytes.fromBase64Encoding(text.toString());
        return bytes;
    },
    [](const juce::MemoryBlock& bytes) {
        const auto text = bytes.toBase64Encoding();
        return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
    }};

// A change to what the host stores.
struct Damage
{
    const char* name;
    std::function<void(juce::MemoryBlock& stored)> apply;
};

void setInt64(juce::MemoryBlock& block, std::size_t at, juce::uint64 value)
{
    for (std::size_t i = 0; i < 8; ++i)
        block[at + i] = static_cast<char>((value >> (8 * i)) & 0xffu);
}

// JUCE's VST3 wrapper appends its own data to the plug-in's: eight zero bytes, a value tree that
// holds the host's bypass (29 bytes), that tree's length as 64 bits and "JUCEPrivateData".
constexpr std::size_t vst3Magic = 15, vst3LengthField = 8, vst3PrivateTree = 29, vst3ZeroWord = 8;
constexpr std::size_t vst3Trailer = vst3ZeroWord + vst3PrivateTree + vst3LengthField + vst3Magic;

// The state with the wrapper's private tree replaced, its length field to match.
juce::MemoryBlock withPrivateTree(const juce::MemoryBlock& state, const juce::MemoryBlock& tree)
{
    juce::MemoryBlock result(state.getData(), state.getSize() - vst3Trailer + vst3ZeroWord);
    juce::MemoryOutputStream output(result, true);
    output.write(tree.getData(), tree.getSize());
    output.writeInt64(static_cast<juce::int64>(tree.getSize()));
    output << "JUCEPrivateData";
    output.flush();
    return result;
}

const std::vector<Damage> vst3Framings = {
    // The case that crashed the host: the length's sixth byte.
    {"the byte 18 from the end, 0x00 to 0xa8",
     [](juce::MemoryBlock& b) { b[b.getSize() - 18] = static_cast<char>(0xa8); }},
    {"a length the whole state",
     [](juce::MemoryBlock& b) { setInt64(b, b.getSize() - vst3Magic - vst3LengthField, b.getSize()); }},
    {"a length that leaves no room for the zero bytes",
     [](juce::MemoryBlock& b) {
         setInt64(b, b.getSize() - vst3Magic - vst3LengthField, b.getSize() - vst3Magic - vst3LengthField - 1);
     }},
    {"the zero bytes not zero",
     [](juce::MemoryBlock& b) { b[b.getSize() - vst3Trailer] = 1; }},
    {"the private tree's type changed",
     [](juce::MemoryBlock& b) { b[b.getSize() - vst3Trailer + vst3ZeroWord] = 'X'; }},
    {"a private tree that claims 2^31 - 1 children",
     [](juce::MemoryBlock& b) {
         juce::MemoryBlock tree(static_cast<const char*>(b.getData()) + b.getSize() - vst3Trailer + vst3ZeroWord,
                                vst3PrivateTree - 1);
         juce::MemoryOutputStream count(tree, true);
         count.writeCompressedInt(std::numeric_limits<int>::max());
         count.flush();
         b = withPrivateTree(b, tree);
     }},
    {"the marker's first letter", [](juce::MemoryBlock& b) { b[b.getSize() - vst3Magic] = 'j'; }},
};

// JUCE's LV2 wrapper allocates the size before the dot, and a negative or unrepresentable one
// throws out of the state call.
juce::MemoryBlock withSize(const juce::MemoryBlock& text, const juce::String& size)
{
    const auto replaced = size + text.toString().fromFirstOccurrenceOf(".", true, false);
    return juce::MemoryBlock(replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
}

const std::vector<Damage> lv2Framings = {
    {"a negative size", [](juce::MemoryBlock& t) { t = withSize(t, "-1"); }},
    {"a size past 32 bits", [](juce::MemoryBlock& t) { t = withSize(t, "4294967295"); }},
    {"a size of 2 000 000 000", [](juce::MemoryBlock& t) { t = withSize(t, "2000000000"); }},
    {"a size one more than the text holds",
     [](juce::MemoryBlock& t) {
         const auto size = t.toString().upToFirstOccurrenceOf(".", false, false).getLargeIntValue();
         const auto numChars = t.toString().fromFirstOccurrenceOf(".", false, false).length();
         t = withSize(t, juce::String(numChars * 6 / 8 + 1));
         ASSERT_GT(numChars * 6 / 8 + 1, size);
     }},
    {"no size", [](juce::MemoryBlock& t) { t = withSize(t, ""); }},
    {"a size that is no number", [](juce::MemoryBlock& t) { t = withSize(t, "12x"); }},
};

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
    const StoredState* stored;
    // Damaged framing of the wrapper's own (the plug-in's bytes unchanged inside).
    const std::vector<Damage>* framings;
    // Where that framing sits, and the values a damaged stored byte may take (empty: any).
    bool framingAtEnd;
    const char* byteValues;
};

const FormatCase formatCases[] = {
    {"VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); }, CORVANE_VST3_BUNDLE,
     // JUCE's VST3 wrapper derives the 31-bit parameter number from the identifier's hash:
     // sessions saved by a host store these numbers, so they must not change.
     [](const juce::String& id) {
         return juce::String(static_cast<juce::uint32>(id.hashCode()) & 0x7fffffffu);
     },
     "1.8.0", &vst3Stored, &vst3Framings, true, ""},
    {"LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); },
     juce::File(CORVANE_LV2_BUNDLE).getParentDirectory().getFullPathName(),
     // JUCE's LV2 wrapper writes each parameter as a patch property "<plug-in URI>:<identifier>".
     [](const juce::String& id) { return "des:" + juce::String(CORVANE_LV2_URI) + ":" + id; },
     "", &lv2Stored, &lv2Framings, false,
     // JUCE's Base64 characters, and others its decoder reads as zero ("-", "/") or skips (" ",
     // "#"): all kept as they are in a Turtle string.
     ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-/ #"},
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

// A host reopening a damaged session: whatever the damage, the plug-in refuses the state or
// takes a whole one, and the host goes on.
class DamagedState : public HostedPlugin
{
protected:
    void SetUp() override
    {
        HostedPlugin::SetUp();
        plugin = load();
        ASSERT_NE(plugin, nullptr);
        plugin->prepareToPlay(sampleRate, blockSize);
        set(*plugin, {{"sub_gain_dB_A", -9.0f}, {"sat_drive", 30.0f}, {"dry_mute", 1.0f}});
        deliverParameters(*plugin);
        // Restored once, so that it holds what every restore adds (the current preset's name).
        plugin->getStateInformation(hostState);
        plugin->setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
        plugin->getStateInformation(hostState);
        original = storedState();
        ASSERT_FALSE(original.isEmpty());
    }

    juce::MemoryBlock storedState()
    {
        juce::MemoryBlock state;
        plugin->getStateInformation(state);
        return GetParam().stored->of(state);
    }

    void restore(const juce::MemoryBlock& stored)
    {
        const auto state = GetParam().stored->with(hostState, stored);
        ASSERT_FALSE(state.isEmpty());
        plugin->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    }

    // Still an instance that works: it takes its state back and processes.
    void expectWorking()
    {
        restore(original);
        EXPECT_EQ(storedState(), original);
        const auto output = process(*plugin, bassNotes(sampleRate, 0.2));
        for (int c = 0; c < output.getNumChannels(); ++c)
            EXPECT_TRUE(std::isfinite(output.getMagnitude(c, 0, output.getNumSamples())));
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::MemoryBlock hostState;
    juce::MemoryBlock original;
};

TEST_P(DamagedState, DamagedFramingOfTheWrapperIsRefused)
{
    if (std::string(GetParam().name) == "VST3")
    {
        // The layout the damages below assume.
        const auto* end = static_cast<const char*>(original.getData()) + original.getSize();
        ASSERT_EQ(juce::String(end - vst3Magic, vst3Magic), "JUCEPrivateData");
        ASSERT_EQ(juce::ByteOrder::littleEndianInt64(end - vst3Magic - vst3LengthField),
                  static_cast<juce::int64>(vst3PrivateTree));
    }
    for (const auto& damage : *GetParam().framings)
    {
        SCOPED_TRACE(damage.name);
        auto damaged = original;
        damage.apply(damaged);
        ASSERT_NE(damaged, original);
        restore(damaged);
        EXPECT_EQ(storedState(), original);
    }
    expectWorking();
}

TEST_P(DamagedState, ByteFlipsAreRefusedOrTakenWhole)
{
    // Half the changes anywhere, half where the wrapper's framing lives.
    constexpr int numFlips = 300;
    constexpr int framingBytes = 64;
    const juce::String values = GetParam().byteValues;
    juce::Random random(1);
    int refused = 0;
    for (int n = 0; n < numFlips; ++n)
    {
        auto damaged = original;
        const int size = static_cast<int>(damaged.getSize());
        const int near = random.nextInt(std::min(size, framingBytes));
        const int at = n % 2 == 0 ? random.nextInt(size) : GetParam().framingAtEnd ? size - 1 - near : near;
        char value = damaged[static_cast<std::size_t>(at)];
        while (value == damaged[static_cast<std::size_t>(at)])
            value = values.isEmpty() ? static_cast<char>(random.nextInt(256))
                                     : static_cast<char>(values[random.nextInt(values.length())]);
        damaged[static_cast<std::size_t>(at)] = value;
        SCOPED_TRACE("byte " + std::to_string(at) + " of " + std::to_string(size) + " to " +
                     std::to_string(static_cast<juce::uint8>(value)));

        restore(damaged);
        const auto after = storedState();
        if (after == original)
        {
            ++refused;
            continue;
        }
        // A state taken is one the plug-in holds whole: stored and restored, it stays as it is.
        restore(after);
        EXPECT_EQ(storedState(), after);
        restore(original);
        ASSERT_EQ(storedState(), original);
    }
    std::cout << refused << " of " << numFlips << " changed states refused\n";
    EXPECT_GT(refused, numFlips / 2);
    expectWorking();
}

TEST_P(DamagedState, AStateOfVeryManyPropertiesIsRefused)
{
    // The plug-in's state with 170 000 empty properties added: just under 1 MiB, which took the
    // plug-in seconds to read.
    const auto& stored = *GetParam().stored;
    restore(stored.encoded(zv::test::withEmptyRootProperties(stored.decoded(original), 170000)));
    EXPECT_EQ(storedState(), original);
    expectWorking();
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
INSTANTIATE_TEST_SUITE_P(Formats, DamagedState, ::testing::ValuesIn(formatCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
