// The built LV2 bundle in a host of our own on Debian's lilv that instantiates it with exactly the
// features and options Audacity 3.2.4 (Debian 12) passes, found by running Audacity with a shim
// around lilv_plugin_instantiate (docs/known-limits.md lists them). Audacity's plug-in check
// instantiates once at 44.1 kHz, activates, deactivates and unloads; applying the effect runs
// blocks of 8192 samples and a shorter last one. A preset chosen in its effect dialog is read with
// lilv from the bundle and restored into an instance. Headless, and quick where Audacity is not.
#include "bench/lv2/Lv2Plugin.h"
#include "tests/support/BassNotes.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/WavFiles.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/presets/presets.h>
#include <lv2/ui/ui.h>
#include <lv2/uri-map/uri-map.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using zv::bench::Lv2Plugin;
using zv::test::Channels;

const std::string pluginUri = CORVANE_LV2_URI;
constexpr double audacityRate = 44100.0;
constexpr std::uint32_t audacityBlock = 8192;
constexpr int latency = 4096; // at 44.1 kHz

// The maximum block length option as a test wants it; by default Audacity's own.
struct MaxBlockLength
{
    const char* type = LV2_ATOM__Int;
    std::uint32_t size = 8;
    std::int64_t value = 1048576;
    bool present = true;
};

// What Audacity 3.2.4 hands to lilv_plugin_instantiate, in its order: twelve features, five
// options. Its block lengths are size_t values declared atom:Int, 8 bytes wide. It also passes
// the long deprecated uri-map feature.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
class AudacityFeatures
{
public:
    explicit AudacityFeatures(const MaxBlockLength& maxBlockLength = MaxBlockLength{})
    {
        auto* map = Lv2Plugin::uridMap();
        const auto urid = [map](const char* uri) { return map->map(map->handle, uri); };
        std::memcpy(maxBlockValue, &maxBlockLength.value, sizeof(maxBlockLength.value));
        const LV2_URID intType = urid(LV2_ATOM__Int);
        options = {
            {LV2_OPTIONS_INSTANCE, 0, urid(LV2_BUF_SIZE__sequenceSize), sizeof(sequenceSize),
             intType, &sequenceSize},
            {LV2_OPTIONS_INSTANCE, 0, urid(LV2_BUF_SIZE__minBlockLength), sizeof(minBlockLength),
             intType, &minBlockLength},
        };
        if (maxBlockLength.present)
            options.push_back({LV2_OPTIONS_INSTANCE, 0, urid(LV2_BUF_SIZE__maxBlockLength),
                               maxBlockLength.size, urid(maxBlockLength.type), maxBlockValue});
        options.push_back({LV2_OPTIONS_INSTANCE, 0, urid(LV2_BUF_SIZE__nominalBlockLength),
                           sizeof(nominalBlockLength), intType, &nominalBlockLength});
        options.push_back({LV2_OPTIONS_INSTANCE, 0, urid(LV2_PARAMETERS__sampleRate),
                           sizeof(sampleRate), urid(LV2_ATOM__Float), &sampleRate});
        options.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});

        featureList = {
            {LV2_UI__noUserResize, nullptr},
            {LV2_UI__fixedSize, nullptr},
            {LV2_UI__idleInterface, nullptr},
            {LV2_UI_PREFIX "makeResident", nullptr},
            {LV2_BUF_SIZE__boundedBlockLength, nullptr},
            {LV2_BUF_SIZE__fixedBlockLength, nullptr},
            {LV2_URI_MAP_URI, &uriMap},
            {LV2_URID__map, map},
            {LV2_URID__unmap, Lv2Plugin::uridUnmap()},
            {LV2_LOG__log, &log},
            {"http://kxstudio.sf.net/ns/lv2ext/external-ui#Widget", nullptr},
            {LV2_OPTIONS__options, options.data()},
        };
        for (const auto& feature : featureList)
            pointers.push_back(&feature);
        pointers.push_back(nullptr);
    }

    AudacityFeatures(const AudacityFeatures&) = delete;
    AudacityFeatures& operator=(const AudacityFeatures&) = delete;

    const LV2_Feature* const* get() const { return pointers.data(); }

private:
    static std::uint32_t uriToId(LV2_URI_Map_Callback_Data, const char*, const char* uri)
    {
        return Lv2Plugin::uridMap()->map(nullptr, uri);
    }

    static int logPrintf(LV2_Log_Handle, LV2_URID, const char*, ...) { return 0; }
    static int logVprintf(LV2_Log_Handle, LV2_URID, const char*, va_list) { return 0; }

    std::int32_t sequenceSize = 8192;
    std::uint64_t minBlockLength = 1;
    std::uint64_t nominalBlockLength = 1048576;
    float sampleRate = static_cast<float>(audacityRate);
    alignas(8) unsigned char maxBlockValue[8] = {};
    LV2_URI_Map_Feature uriMap{nullptr, uriToId};
    LV2_Log_Log log{nullptr, logPrintf, logVprintf};
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureList;
    std::vector<const LV2_Feature*> pointers;
};
#pragma GCC diagnostic pop

// lilv's view of the build's LV2 folder alone.
class LilvWorld
{
public:
    LilvWorld() : world(lilv_world_new())
    {
        LilvNode* bundle =
            lilv_new_file_uri(world, nullptr, (std::string(CORVANE_LV2_BUNDLE) + "/").c_str());
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
    }
    ~LilvWorld() { lilv_world_free(world); }
    LilvWorld(const LilvWorld&) = delete;
    LilvWorld& operator=(const LilvWorld&) = delete;

    ::LilvWorld* get() const { return world; }

private:
    ::LilvWorld* world;
};

// Through the plug-in block by block as Audacity applies an effect: full blocks of 8192 samples
// and a shorter last one.
Channels applyInBlocks(Lv2Plugin& plugin, const Channels& input)
{
    const std::size_t length = input[0].size();
    Channels output(2, std::vector<float>(length));
    for (std::size_t start = 0; start < length; start += audacityBlock)
    {
        const auto count =
            static_cast<std::uint32_t>(std::min<std::size_t>(audacityBlock, length - start));
        for (std::size_t c = 0; c < 2; ++c)
            std::copy_n(input[c].data() + start, count, plugin.input(c));
        plugin.run(count);
        for (std::size_t c = 0; c < 2; ++c)
            std::copy_n(plugin.output(c), count, output[c].data() + start);
    }
    return output;
}

std::size_t threadsOfThisProcess()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// Audacity's checking process exits right after its check: nothing of the plug-in may outlive
// the instance, a thread least of all.
TEST(AudacityFeatures, TheCheckInstantiatesRunsAndLeavesNoThreadBehind)
{
    zv::test::TemporaryHome home;
    const auto threadsBefore = threadsOfThisProcess();
    {
        LilvWorld world;
        const AudacityFeatures features;
        std::unique_ptr<Lv2Plugin> plugin;
        // Lv2Plugin activates, as Audacity's check does; deleting it deactivates and frees.
        ASSERT_NO_THROW(
            plugin = std::make_unique<Lv2Plugin>(world.get(), pluginUri, audacityRate,
                                                 audacityBlock, std::map<std::string, float>{},
                                                 std::map<std::string, float>{}, features.get()))
            << "the wrapper refused Audacity's features";
        plugin->run(audacityBlock);
        EXPECT_EQ(plugin->control("latency"), static_cast<float>(latency));
        EXPECT_GT(threadsOfThisProcess(), threadsBefore) << "the instance runs a thread of its own";
    }
    EXPECT_EQ(threadsOfThisProcess(), threadsBefore);
}

// The renderer's output for the input, with --raw and Audacity's block length, and the given
// settings; empty when it failed (the failure is recorded).
Channels renderedByTheRenderer(const juce::File& folder, const Channels& input,
                               const juce::StringArray& settings)
{
    const auto inputFile = folder.getChildFile("in.wav");
    const auto renderedFile = folder.getChildFile("rendered.wav");
    if (!zv::test::writeWav(inputFile, input, audacityRate))
    {
        ADD_FAILURE() << "cannot write " << inputFile.getFullPathName();
        return {};
    }
    juce::StringArray command{
        CORVANE_RENDER_PATH, inputFile.getFullPathName(), renderedFile.getFullPathName(), "--raw",
        "--block",           juce::String(audacityBlock)};
    command.addArray(settings);
    const auto render = zv::test::runProgram(command);
    if (render.exitCode != 0)
    {
        ADD_FAILURE() << render.output;
        return {};
    }
    return zv::test::readWav(renderedFile);
}

// Samples that differ; every sample when the lengths do.
std::size_t mismatches(const Channels& output, const Channels& expected)
{
    if (output.size() != expected.size() || expected.empty() ||
        output[0].size() != expected[0].size())
        return std::numeric_limits<std::size_t>::max();
    std::size_t count = 0;
    for (std::size_t c = 0; c < expected.size(); ++c)
        for (std::size_t i = 0; i < expected[c].size(); ++i)
            count += output[c][i] != expected[c][i] ? 1 : 0;
    return count;
}

// How far the output strays from the input a latency late: 0 when the settings did nothing.
float strayFromDelayedInput(const Channels& output, const Channels& input)
{
    float stray = 0.0f;
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = latency; i < input[c].size(); ++i)
            stray = std::max(stray, std::abs(output[c][i] - input[c][i - latency]));
    return stray;
}

TEST(AudacityFeatures, AppliesTheEffectAsTheRendererRendersIt)
{
    const std::map<std::string, float> settings = {
        {"sub_gain_dB_A", -6.0f}, {"sub_gain_dB_B", -9.0f}, {"sub_drive_A", 25.0f},
        {"sat_gain_dB", -6.0f},   {"sat_drive", 30.0f},
    };
    zv::test::TemporaryHome home;
    const auto input = zv::test::bassNotes(audacityRate, 3.0);

    Channels output;
    {
        LilvWorld world;
        const AudacityFeatures features;
        std::map<std::string, float> parameters;
        for (const auto& [identifier, value] : settings)
            parameters[pluginUri + ":" + identifier] = value;
        Lv2Plugin plugin(world.get(), pluginUri, audacityRate, audacityBlock, {}, parameters,
                         features.get());
        output = applyInBlocks(plugin, input);
    }

    juce::StringArray arguments;
    for (const auto& [identifier, value] : settings)
        arguments.addArray({"--param", juce::String(identifier) + "=" + juce::String(value)});
    EXPECT_EQ(mismatches(output, renderedByTheRenderer(home.getFolder(), input, arguments)), 0u);
    // The settings took effect: the output is not merely the delayed input.
    EXPECT_GT(strayFromDelayedInput(output, input), 0.01f);
}

// The bundle's presets as lilv reads them: label -> preset URI.
std::map<std::string, std::string> bundlePresets(::LilvWorld* world)
{
    LilvNode* uri = lilv_new_uri(world, pluginUri.c_str());
    LilvNode* presetClass = lilv_new_uri(world, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri(world, LILV_NS_RDFS "label");
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    std::map<std::string, std::string> presets;
    if (plugin != nullptr)
    {
        LilvNodes* related = lilv_plugin_get_related(plugin, presetClass);
        LILV_FOREACH(nodes, i, related)
        {
            const LilvNode* preset = lilv_nodes_get(related, i);
            lilv_world_load_resource(world, preset);
            LilvNode* name = lilv_world_get(world, preset, label, nullptr);
            presets[name != nullptr ? lilv_node_as_string(name) : ""] = lilv_node_as_uri(preset);
            lilv_node_free(name);
        }
        lilv_nodes_free(related);
    }
    lilv_node_free(label);
    lilv_node_free(presetClass);
    lilv_node_free(uri);
    return presets;
}

// Every factory preset is a preset of the bundle, under the name the plug-in shows for it, and a
// host that restores it (as Audacity restores a preset chosen in its effect dialog) plays what
// the renderer plays with the preset's file.
TEST(AudacityFeatures, EachFactoryPresetOfTheBundlePlaysAsTheRendererWithItsFile)
{
    zv::test::TemporaryHome home;
    const juce::File factory(CORVANE_FACTORY_PRESETS_DIR);
    const auto files = factory.findChildFiles(juce::File::findFiles, true, "*.zvp");
    ASSERT_FALSE(files.isEmpty());
    const auto input = zv::test::bassNotes(audacityRate, 3.0);

    LilvWorld world;
    const auto presets = bundlePresets(world.get());
    std::set<std::string> expectedLabels{"Current Setting"};
    for (const auto& file : files)
        expectedLabels.insert(file.getFileNameWithoutExtension().toStdString());
    std::set<std::string> labels;
    for (const auto& preset : presets)
        labels.insert(preset.first);
    EXPECT_EQ(labels, expectedLabels);

    for (const auto& file : files)
    {
        const auto name = file.getFileNameWithoutExtension().toStdString();
        SCOPED_TRACE(name);
        const auto found = presets.find(name);
        ASSERT_NE(found, presets.end());

        LilvNode* presetNode = lilv_new_uri(world.get(), found->second.c_str());
        LilvState* state = lilv_state_new_from_world(world.get(), Lv2Plugin::uridMap(), presetNode);
        lilv_node_free(presetNode);
        ASSERT_NE(state, nullptr) << "lilv cannot read the preset " << found->second;

        Channels output;
        {
            const AudacityFeatures features;
            Lv2Plugin plugin(world.get(), pluginUri, audacityRate, audacityBlock, {}, {},
                             features.get());
            lilv_state_restore(state, plugin.instance(), nullptr, nullptr, 0, features.get());
            output = applyInBlocks(plugin, input);
        }
        lilv_state_free(state);

        EXPECT_EQ(mismatches(output, renderedByTheRenderer(home.getFolder(), input,
                                                           {"--preset", file.getFullPathName()})),
                  0u);
        EXPECT_GT(strayFromDelayedInput(output, input), 0.01f);
    }
}

// How the maximum block length may be written: what a host means by it is taken at the width it
// wrote; what no host can mean is refused, as a missing one is.
struct BlockLengthCase
{
    const char* name;
    MaxBlockLength option;
    bool instantiates;
};

void PrintTo(const BlockLengthCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class AudacityBlockLength : public ::testing::TestWithParam<BlockLengthCase>
{
};

TEST_P(AudacityBlockLength, IsReadAtTheWidthTheHostWroteIt)
{
    LilvWorld world;
    const AudacityFeatures features(GetParam().option);
    std::unique_ptr<Lv2Plugin> plugin;
    try
    {
        plugin = std::make_unique<Lv2Plugin>(world.get(), pluginUri, audacityRate, audacityBlock,
                                             std::map<std::string, float>{},
                                             std::map<std::string, float>{}, features.get());
    }
    catch (const std::runtime_error&)
    {
    }
    ASSERT_EQ(plugin != nullptr, GetParam().instantiates);
    if (plugin != nullptr)
    {
        plugin->run(audacityBlock);
        EXPECT_EQ(plugin->control("latency"), static_cast<float>(latency));
    }
}

const BlockLengthCase blockLengthCases[] = {
    {"IntOf8Bytes", {LV2_ATOM__Int, 8, 1048576}, true},
    {"IntOf4Bytes", {LV2_ATOM__Int, 4, 8192}, true},
    {"LongOf8Bytes", {LV2_ATOM__Long, 8, 8192}, true},
    {"LongOf4Bytes", {LV2_ATOM__Long, 4, 8192}, true},
    {"Zero", {LV2_ATOM__Int, 8, 0}, false},
    {"Negative", {LV2_ATOM__Int, 4, 0xffffffff}, false},
    {"PastInt", {LV2_ATOM__Long, 8, std::int64_t{1} << 31}, false},
    {"IntOf2Bytes", {LV2_ATOM__Int, 2, 8192}, false},
    {"Missing", {LV2_ATOM__Int, 8, 8192, false}, false},
};

INSTANTIATE_TEST_SUITE_P(Widths, AudacityBlockLength, ::testing::ValuesIn(blockLengthCases),
                         [](const ::testing::TestParamInfo<BlockLengthCase>& info)
                         { return info.param.name; });

} // namespace
