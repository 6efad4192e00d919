// The built plug-in's window in real hosts on a virtual display: the VST3 and LV2 bundles loaded
// by absolute path into a host made of JUCE's hosting classes open the editor at its design size,
// resize it within its limits, and open and close it while another thread processes audio with
// host automation; the Standalone program shows the product window. Screenshots of what the
// display shows land beside the editor's other snapshots.
#include "tests/hosted/VirtualDisplay.h"
#include "tests/support/TemporaryHome.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;
constexpr int designWidth = 765, designHeight = 597;
// Points and areas of the window at its design size: the soft-bypass button's centre, SUB's mute
// button, the A/B switch and its copy button; the faders of THUMP and PUNCH with their value boxes.
constexpr juce::Point<int> softBypassCentre{326, 34};
constexpr juce::Point<int> subMuteCentre{122, 420};
constexpr juce::Point<int> abSwitchCentre{436, 34};
constexpr juce::Point<int> abCopyCentre{482, 34};
const juce::Rectangle<int> thumpAndPunchFaders{195, 134, 189, 278};

struct FormatCase
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> makeFormat;
    juce::String location;
    // The identifier the format's hosted parameter reports for one of ours.
    std::function<juce::String(const juce::String&)> hostParameterId;
};

const FormatCase formatCases[] = {
    {"VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); }, CORVANE_VST3_BUNDLE,
     [](const juce::String& id)
     { return juce::String(static_cast<juce::uint32>(id.hashCode()) & 0x7fffffffu); }},
    {"LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); },
     juce::File(CORVANE_LV2_BUNDLE).getParentDirectory().getFullPathName(),
     [](const juce::String& id) { return "des:" + juce::String(CORVANE_LV2_URI) + ":" + id; }},
};

void PrintTo(const FormatCase& format, std::ostream* stream)
{
    *stream << format.name;
}

void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// What the display shows in an area of the screen.
juce::Image grabScreen(juce::Rectangle<int> area)
{
    const auto rgb = zv::test::grabScreen({area.getX(), area.getY(), area.getWidth(), area.getHeight()});
    if (rgb.size() != static_cast<std::size_t>(area.getWidth() * area.getHeight()))
        return {};
    juce::Image image(juce::Image::RGB, area.getWidth(), area.getHeight(), false,
                      juce::SoftwareImageType());
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            image.setPixelAt(x, y, juce::Colour(0xff000000u | rgb[static_cast<std::size_t>(y * area.getWidth() + x)]));
    return image;
}

void writeSnapshot(const juce::Image& image, const juce::String& name)
{
    const juce::File folder{CORVANE_EDITOR_SNAPSHOT_DIR};
    folder.createDirectory();
    const auto file = folder.getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    EXPECT_TRUE(out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out));
    std::cout << "snapshot: " << file.getFullPathName() << "\n";
}

// Counts the pixels of the editor's background colour: a window that stayed black or empty has
// none.
int backgroundPixels(const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            if (image.getPixelAt(x, y).getARGB() == 0xff02243bu)
                ++count;
    return count;
}

// Counts the pixels of an area for which `matches` holds.
template <typename Predicate>
int countPixels(const juce::Image& image, juce::Rectangle<int> area, Predicate matches)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (matches(image.getPixelAt(x, y)))
                ++count;
    return count;
}

class HostedEditor : public ::testing::TestWithParam<FormatCase>
{
protected:
    void SetUp() override
    {
        zv::test::installXErrorHandler();
        zv::test::resetXErrorCount();
        format = GetParam().makeFormat();
        juce::OwnedArray<juce::PluginDescription> descriptions;
        juce::String identifier = GetParam().location;
        if (auto* lv2 = dynamic_cast<juce::LV2PluginFormat*>(format.get()))
        {
            lv2->searchPathsForPlugins(juce::FileSearchPath(identifier), true, false);
            identifier = CORVANE_LV2_URI;
        }
        format->findAllTypesForFile(descriptions, identifier);
        ASSERT_EQ(descriptions.size(), 1) << "no plug-in at " << GetParam().location;
        description = *descriptions[0];
        instance = load();
        ASSERT_NE(instance, nullptr);
    }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto loaded =
            format->createInstanceFromDescription(description, sampleRate, blockSize, error);
        EXPECT_NE(loaded, nullptr) << error;
        if (loaded != nullptr)
            loaded->prepareToPlay(sampleRate, blockSize);
        return loaded;
    }

    juce::AudioProcessorParameter* parameter(juce::AudioPluginInstance& plugin,
                                             const juce::String& id)
    {
        for (auto* each : plugin.getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(each))
                if (hosted->getParameterID() == GetParam().hostParameterId(id))
                    return each;
        ADD_FAILURE() << "no parameter " << id;
        return nullptr;
    }

    void TearDown() override
    {
        if (instance != nullptr)
            instance->releaseResources();
        instance.reset();
        EXPECT_EQ(zv::test::xErrorCount(), 0);
    }

    // The editor in a top-level window of its own, as a host shows it.
    std::unique_ptr<juce::AudioProcessorEditor> openEditor() { return openEditor(*instance); }

    std::unique_ptr<juce::AudioProcessorEditor> openEditor(juce::AudioPluginInstance& plugin)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(plugin.createEditorIfNeeded());
        if (editor == nullptr)
            return editor;
        editor->setTopLeftPosition(40, 40);
        editor->setVisible(true);
        editor->addToDesktop(0);
        pump(400);
        return editor;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    zv::test::TemporaryHome home;
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// Bass notes (partials 2 to 6 of 55 Hz) through the plug-in, block by block, delivered parameters
// included.
juce::AudioBuffer<float> renderBass(juce::AudioPluginInstance& plugin, double seconds)
{
    const int blocks = static_cast<int>(seconds * sampleRate) / blockSize;
    juce::AudioBuffer<float> output(2, blocks * blockSize);
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const double t = (b * blockSize + i) / sampleRate;
            double v = 0.0;
            for (int k = 2; k <= 6; ++k)
                v += (0.3 / k) * std::sin(juce::MathConstants<double>::twoPi * 55.0 * k * t);
            for (int c = 0; c < 2; ++c)
                block.setSample(c, i, static_cast<float>(v));
        }
        plugin.processBlock(block, midi);
        for (int c = 0; c < 2; ++c)
            output.copyFrom(c, b * blockSize, block, c, 0, blockSize);
    }
    return output;
}

// A block of silence, which delivers what the host queued for the plug-in and leaves the meters
// still.
void renderSilence(juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin.processBlock(buffer, midi);
}

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// Counts the host's notices that the plug-in's state changed outside its parameters.
struct StateNotices : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        count += details.nonParameterStateChanged ? 1 : 0;
    }
    std::atomic<int> count{0};
};

// As a user types it: the plain value as text, through the format's own conversion.
void setPlain(juce::AudioProcessorParameter* parameter, float value)
{
    if (parameter != nullptr)
        parameter->setValue(parameter->getValueForText(juce::String(value)));
}

TEST_P(HostedEditor, OpensAtTheDesignSizeAndResizesWithinItsLimits)
{
    ASSERT_TRUE(instance->hasEditor());
    auto editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getWidth(), designWidth);
    EXPECT_EQ(editor->getHeight(), designHeight);

    const auto shown = grabScreen(editor->getScreenBounds());
    writeSnapshot(shown, juce::String("hosted-") + GetParam().name);
    EXPECT_GT(backgroundPixels(shown), 1000) << "the product window is drawn";

    // Within its limits the host's size holds; beyond them the plug-in keeps two thirds and
    // twice its design size (JUCE's LV2 host does not ask the plug-in, so only the VST3 clamps).
    editor->setSize(1020, 796);
    pump(300);
    EXPECT_EQ(editor->getWidth(), 1020);
    EXPECT_EQ(editor->getHeight(), 796);
    if (juce::String(GetParam().name) == "VST3")
    {
        editor->setSize(3000, 2341);
        pump(300);
        EXPECT_EQ(editor->getWidth(), 2 * designWidth);
        EXPECT_EQ(editor->getHeight(), 2 * designHeight);
        editor->setSize(200, 156);
        pump(300);
        EXPECT_EQ(editor->getWidth(), designWidth * 2 / 3);
        EXPECT_EQ(editor->getHeight(), designHeight * 2 / 3);
    }
    editor.reset();
}

TEST_P(HostedEditor, OpensAndClosesFiveTimesWhileAudioRunsWithAutomation)
{
    auto parameters = instance->getParameters();
    ASSERT_GE(parameters.size(), 48);
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, blockSize);
            juce::MidiBuffer midi;
            double phase = 0.0;
            while (running)
            {
                for (int i = 0; i < blockSize; ++i, phase += 55.0 / sampleRate)
                    for (int c = 0; c < 2; ++c)
                        buffer.setSample(c, i, 0.4f * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * phase)));
                // Host automation: the gains, a drive and a mute move with the blocks.
                const int n = blocks.load();
                const float sweep = 0.5f + 0.5f * std::sin(static_cast<float>(n) * 0.05f);
                for (const int key : {3, 4, 6, 15, 19, 20, 21})
                    parameters[key]->setValue(key == 21 ? static_cast<float>((n / 50) % 2) : sweep);
                instance->processBlock(buffer, midi);
                ++blocks;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });

    for (int round = 0; round < 5; ++round)
    {
        auto editor = openEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->getWidth(), designWidth) << round;
        pump(200);
        editor.reset();
        pump(50);
    }
    running = false;
    audio.join();
    EXPECT_GT(blocks.load(), 50);
}

// What plays is what the parameters say, whether the window is open or not: a mute parameter
// that host automation switched on (no mute button behind it) stays on when the window opens, and
// automation of another one holds while it is open.
TEST_P(HostedEditor, PlaysAlikeWithTheWindowOpenAndClosed)
{
    auto open = load();
    ASSERT_NE(open, nullptr);
    for (auto* plugin : {instance.get(), open.get()})
    {
        for (const char* id : {"sub_gain_dB_A", "sub_gain_dB_B", "sub_gain_dB_C", "sat_gain_dB"})
            setPlain(parameter(*plugin, id), -6.0f);
        setPlain(parameter(*plugin, "sub_mute_A"), 1.0f);
        renderBass(*plugin, 0.05); // delivers them
    }
    const auto valuesOf = [](juce::AudioPluginInstance& plugin)
    {
        std::vector<float> values;
        for (auto* each : plugin.getParameters())
            values.push_back(each->getValue());
        return values;
    };

    auto editor = openEditor(*open);
    ASSERT_NE(editor, nullptr);
    pump(300);
    EXPECT_EQ(valuesOf(*open), valuesOf(*instance)) << "opening the window changed a parameter";
    for (auto* plugin : {instance.get(), open.get()})
        setPlain(parameter(*plugin, "sub_mute_B"), 1.0f);
    const auto closedOutput = renderBass(*instance, 1.5);
    const auto openOutput = renderBass(*open, 1.5);
    pump(300);
    EXPECT_EQ(valuesOf(*open), valuesOf(*instance));
    int differences = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < closedOutput.getNumSamples(); ++i)
            differences += closedOutput.getSample(c, i) != openOutput.getSample(c, i) ? 1 : 0;
    EXPECT_EQ(differences, 0) << "samples that differ with the window open";
    editor.reset();
    pump(100);
    EXPECT_EQ(valuesOf(*open), valuesOf(*instance)) << "closing the window changed a parameter";
    open->releaseResources();
}

// Soft bypass is no parameter: a click on it in the plug-in's window tells the host that the
// plug-in's state changed (the VST3 plug-in marks the host's project dirty, the LV2 plug-in sends
// state:StateChanged with its next block).
TEST_P(HostedEditor, ASoftBypassClickTellsTheHostItsStateChanged)
{
    StateNotices host;
    auto editor = openEditor();
    ASSERT_NE(editor, nullptr);
    renderBass(*instance, 0.05);
    pump(200);
    instance->addListener(&host);
    const auto origin = editor->getScreenPosition();
    zv::test::click(origin.x + softBypassCentre.x, origin.y + softBypassCentre.y);
    for (int i = 0; i < 40 && host.count == 0; ++i)
    {
        renderBass(*instance, 0.02);
        pump(25);
    }
    instance->removeListener(&host);
    EXPECT_GE(host.count.load(), 1);
    editor.reset();
}

// "Copy" makes B the sound of A; B is not part of what the host stores, so the host hears nothing
// of it (it would ask to save a project that did not change). A mute click before it and a
// soft-bypass click after it tell the host (a VST3 host once for each flag written).
TEST_P(HostedEditor, ACopyClickDoesNotTellTheHostItsStateChanged)
{
    StateNotices host;
    auto editor = openEditor();
    ASSERT_NE(editor, nullptr);
    renderSilence(*instance);
    pump(200);
    instance->addListener(&host);
    const auto origin = editor->getScreenPosition();
    const auto abSwitch = juce::Rectangle<int>(60, 20).withCentre(abSwitchCentre + origin);
    const auto sidesEqual = grabScreen(abSwitch);
    // Blocks and message loop until `done`, then a few more, which bring any notice still due.
    const auto runUntil = [&](const std::function<bool()>& done)
    {
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
             !done() && std::chrono::steady_clock::now() < end;)
        {
            renderSilence(*instance);
            pump(25);
        }
        for (int i = 0; i < 8; ++i)
        {
            renderSilence(*instance);
            pump(25);
        }
        return done();
    };

    zv::test::click(origin.x + subMuteCentre.x, origin.y + subMuteCentre.y);
    ASSERT_TRUE(runUntil([&] { return !samePixels(grabScreen(abSwitch), sidesEqual); }))
        << "A and B still shown equal after the mute click";
    const int afterMute = host.count;
    EXPECT_GT(afterMute, 0) << "after the mute click";

    zv::test::click(origin.x + abCopyCentre.x, origin.y + abCopyCentre.y);
    ASSERT_TRUE(runUntil([&] { return samePixels(grabScreen(abSwitch), sidesEqual); }))
        << "A and B not shown equal after the copy";
    EXPECT_EQ(host.count.load(), afterMute) << "after the copy";

    zv::test::click(origin.x + softBypassCentre.x, origin.y + softBypassCentre.y);
    EXPECT_TRUE(runUntil([&] { return host.count > afterMute; })) << "after the soft-bypass click";
    instance->removeListener(&host);
    editor.reset();
}

// A value the host sets while the window is open shows at once (a VST3 host's setParamNormalized
// on the message thread, an LV2 host's patch:Set with the next block): THUMP's and PUNCH's faders
// look as they do in a window opened afterwards.
TEST_P(HostedEditor, ShowsTheValuesTheHostSetsWhileItIsOpen)
{
    auto editor = openEditor();
    ASSERT_NE(editor, nullptr);
    renderSilence(*instance);
    pump(200);
    const auto faders = [&](juce::AudioProcessorEditor& window)
    { return grabScreen(thumpAndPunchFaders + window.getScreenPosition()); };
    const auto before = faders(*editor);

    setPlain(parameter(*instance, "sub_gain_dB_B"), -6.0f);
    setPlain(parameter(*instance, "sub_gain_dB_C"), -20.0f);
    renderSilence(*instance);
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         samePixels(faders(*editor), before) && std::chrono::steady_clock::now() < end;)
        pump(25);
    pump(200);
    const auto shown = faders(*editor);
    EXPECT_FALSE(samePixels(shown, before)) << "the window did not follow";
    editor.reset();
    pump(100);

    auto reopened = openEditor();
    ASSERT_NE(reopened, nullptr);
    // Looked at once it shows the same, or as it is after 30 s: a fixed slice may end before a
    // loaded machine has drawn it.
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         !samePixels(faders(*reopened), shown) && std::chrono::steady_clock::now() < end;)
        pump(25);
    const auto expected = faders(*reopened);
    writeSnapshot(shown, juce::String("hosted-values-") + GetParam().name);
    EXPECT_TRUE(samePixels(shown, expected)) << "the open window shows other values";
    reopened.reset();
}

INSTANTIATE_TEST_SUITE_P(Formats, HostedEditor, ::testing::ValuesIn(formatCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An LV2 host saves and restores on a thread of its own while its UI thread, which drives the
// window's message loop through the idle calls, is busy for over a second at a time: the state
// calls must neither wait for it nor lose anything, and the window keeps working meanwhile.
using HostedLV2Editor = HostedEditor;

TEST_P(HostedLV2Editor, StateCallsOnAHostThreadNeverWaitForABusyWindow)
{
    auto editor = openEditor();
    ASSERT_NE(editor, nullptr);
    auto parameters = instance->getParameters();
    ASSERT_GE(parameters.size(), 48);
    parameters[16]->setValue(0.25f); // saturation drive, delivered with the next block
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    instance->processBlock(buffer, midi);
    juce::MemoryBlock saved;
    instance->getStateInformation(saved);
    parameters[16]->setValue(0.75f);
    instance->processBlock(buffer, midi);

    std::atomic<bool> done{false};
    std::atomic<int> rounds{0};
    std::atomic<juce::int64> longestMs{0};
    std::thread host(
        [&]
        {
            for (int i = 0; i < 40; ++i)
            {
                const auto start = juce::Time::getMillisecondCounterHiRes();
                juce::MemoryBlock blob;
                instance->getStateInformation(blob);
                instance->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
                const auto took =
                    static_cast<juce::int64>(juce::Time::getMillisecondCounterHiRes() - start);
                longestMs = std::max(longestMs.load(), took);
                ++rounds;
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            }
            done = true;
        });
    // The UI thread: a short while of idle calls, then busy.
    while (!done)
    {
        pump(150);
        if (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    }
    host.join();

    EXPECT_EQ(rounds.load(), 40);
    EXPECT_LT(longestMs.load(), 600);
    instance->processBlock(buffer, midi);
    EXPECT_NEAR(parameters[16]->getValue(), 0.25f, 1e-6f);
    pump(200);
    EXPECT_EQ(editor->getWidth(), designWidth);
    editor.reset();
}

INSTANTIATE_TEST_SUITE_P(LV2, HostedLV2Editor, ::testing::Values(formatCases[1]),
                         [](const auto& info) { return std::string(info.param.name); });

std::optional<juce::Rectangle<int>> findWindow(const char* name)
{
    if (const auto area = zv::test::findTopLevelWindow(name))
        return juce::Rectangle<int>(area->x, area->y, area->width, area->height);
    return std::nullopt;
}

TEST(Standalone, ShowsTheProductWindow)
{
    zv::test::TemporaryHome home;
    juce::ChildProcess program;
    ASSERT_TRUE(program.start(CORVANE_STANDALONE_PATH, 0));

    std::optional<juce::Rectangle<int>> window;
    const auto deadline = juce::Time::getMillisecondCounter() + 15000;
    while (!window && juce::Time::getMillisecondCounter() < deadline && program.isRunning())
    {
        juce::Thread::sleep(100);
        window = findWindow("Corvane");
    }
    ASSERT_TRUE(window.has_value()) << "no window named Corvane";
    // Settle, then look: the product window holds the editor at its design size at least.
    juce::Thread::sleep(1500);
    window = findWindow("Corvane");
    ASSERT_TRUE(window.has_value());
    EXPECT_GE(window->getWidth(), designWidth);
    EXPECT_GE(window->getHeight(), designHeight);
    const auto shown = grabScreen(*window);
    writeSnapshot(shown, "standalone");
    EXPECT_GT(backgroundPixels(shown), 1000) << "the product window is drawn";

    // A fresh start mutes the input, and the wrapper's light bar saying so sits right above the
    // editor: its text and its button's text must read dark on it, with no dark label fill.
    const int frame = (shown.getWidth() - designWidth) / 2;
    const auto bar = juce::Rectangle<int>(frame, shown.getHeight() - frame - designHeight - 30,
                                          designWidth, 29);
    const auto button = bar.withLeft(bar.getRight() - 72);
    const auto dark = [](juce::Colour c) { return c.getPerceivedBrightness() < 0.3f; };
    const auto labelFill = [](juce::Colour c) { return c.getARGB() == 0xff01111du; };
    EXPECT_GT(countPixels(shown, bar, [](juce::Colour c) { return c.getARGB() == 0xfffafad2u; }),
              4 * bar.getWidth())
        << "the bar shows";
    EXPECT_EQ(countPixels(shown, bar, labelFill), 0);
    EXPECT_GT(countPixels(shown, bar.withTrimmedRight(75), dark), 200) << "the bar's text";
    EXPECT_GT(countPixels(shown, button, dark), 50) << "the button's text";
    EXPECT_TRUE(program.isRunning());
    program.kill();
}

} // namespace
