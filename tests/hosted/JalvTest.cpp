// The built LV2 bundle in Debian's jalv, a host nobody here wrote: the console host and jalv.gtk3
// with the plug-in's own window on a virtual display, each on a JACK server of its own (the dummy
// backend) that the test starts and stops. Audio goes through JACK frame-aligned and freewheeling;
// states are the folders jalv itself saves and loads with -l, or the bundle's presets.
#include "core/CorvaneProcessor.h"
#include "core/ParameterTable.h"
#include "tests/hosted/ChildProgram.h"
#include "tests/hosted/JackPlayer.h"
#include "tests/hosted/JackServer.h"
#include "tests/hosted/VirtualDisplay.h"
#include "tests/hosted/VirtualScreen.h"
#include "tests/support/GuardedState.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/WavFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace
{
using zv::test::Channels;
using zv::test::ChildProgram;
using zv::xq::corvane::v1::CorvaneProcessor;
using namespace std::chrono_literals;

constexpr int latency = 4096; // at 48 kHz
constexpr int designWidth = 765, designHeight = 597;
// Button centres in the window at its design size: soft bypass, and SUB's "M".
constexpr int softBypassX = 326, softBypassY = 34;
constexpr int subMuteX = 122, subMuteY = 420;
// Output's value box, and the A/B switch and its copy button in the header.
constexpr int outputBoxX = 709, outputBoxY = 423;
constexpr int abSwitchX = 436, abSwitchY = 34;
constexpr int abCopyX = 482, abCopyY = 34;
const std::string pluginUri = CORVANE_LV2_URI;

struct Comparison
{
    std::size_t mismatches = 0;
    long first = -1;
    float largest = 0.0f;
};

std::ostream& operator<<(std::ostream& stream, const Comparison& c)
{
    return stream << c.mismatches << " samples differ, first at " << c.first << ", largest by "
                  << c.largest;
}

// Sample for sample, `output` from `from` on against `expected` delayed by `delay`.
Comparison compare(const Channels& output, const Channels& expected, long delay, long from = 0)
{
    Comparison result;
    for (std::size_t c = 0; c < output.size(); ++c)
        for (long i = from; i < static_cast<long>(output[c].size()); ++i)
        {
            const long source = i - delay;
            const float wanted = source >= 0 && source < static_cast<long>(expected[c].size())
                                     ? expected[c][static_cast<std::size_t>(source)]
                                     : 0.0f;
            const float got = output[c][static_cast<std::size_t>(i)];
            if (got != wanted)
            {
                if (result.mismatches++ == 0)
                    result.first = i;
                result.largest = std::max(result.largest, std::abs(got - wanted));
            }
        }
    return result;
}

// Bass notes from partials 2 to 8 over a weak fundamental, then silence for the delayed tail.
Channels bassNotes(double seconds)
{
    const double rate = zv::test::JackServer::sampleRate;
    const auto sounding = static_cast<std::size_t>(rate * seconds);
    Channels channels(2, std::vector<float>(sounding + latency, 0.0f));
    const double notes[] = {41.2, 55.0, 49.0, 36.7};
    for (std::size_t i = 0; i < sounding; ++i)
    {
        const double t = static_cast<double>(i % 24000) / rate;
        const double f0 = notes[(i / 24000) % std::size(notes)];
        const double envelope = std::min(1.0, t * 200.0) * std::exp(-3.0 * t);
        for (std::size_t c = 0; c < 2; ++c)
        {
            double v = 0.0;
            for (int k = 1; k <= 8; ++k)
                v += (k == 1 ? 0.03 : 0.3 / k) *
                     std::sin(juce::MathConstants<double>::twoPi * f0 * k * t + 0.3 * k * c);
            channels[c][i] = static_cast<float>(0.5 * envelope * v);
        }
    }
    return channels;
}

using Settings = std::vector<std::pair<const char*, float>>;

// A host state as the plug-in writes it, from a processor with these plain values; `edit` may
// change the tree before it is written.
juce::MemoryBlock pluginState(const Settings& settings,
                              const std::function<void(juce::ValueTree&)>& edit = {})
{
    CorvaneProcessor processor;
    for (const auto& [identifier, value] : settings)
    {
        auto* parameter = zv::test::guarded(processor).valueTreeState.getParameter(identifier);
        EXPECT_NE(parameter, nullptr) << identifier;
        if (parameter != nullptr)
            parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    if (edit)
    {
        auto tree = juce::ValueTree::readFromData(blob.getData(), blob.getSize());
        edit(tree);
        blob.reset();
        juce::MemoryOutputStream stream(blob, false);
        tree.writeToStream(stream);
    }
    return blob;
}

// A state folder as jalv saves one (and loads with -l) holding the plug-in's state string.
void writeStateFolder(const juce::File& stateFolder, const juce::MemoryBlock& blob)
{
    stateFolder.createDirectory();
    const juce::String prefixes = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";
    stateFolder.getChildFile("manifest.ttl")
        .replaceWithText(prefixes + "<state.ttl>\n\tlv2:appliesTo <" + pluginUri +
                         "> ;\n\ta pset:Preset ;\n\trdfs:seeAlso <state.ttl> .\n");
    stateFolder.getChildFile("state.ttl")
        .replaceWithText(prefixes + "<>\n\ta pset:Preset ;\n\tlv2:appliesTo <" + pluginUri +
                         "> ;\n\tstate:state [\n\t\t<" + pluginUri + ":StateString> \"" +
                         blob.toBase64Encoding() + "\"\n\t] .\n");
}

class Jalv : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.ready()) << "no virtual display";
        zv::test::installXErrorHandler();
        zv::test::resetXErrorCount();
        folder = home.getFolder();
        server = std::make_unique<zv::test::JackServer>(path("jackd.log"));
        ASSERT_TRUE(server->ready()) << "no JACK server, see " << path("jackd.log");
    }

    void TearDown() override { EXPECT_EQ(zv::test::xErrorCount(), 0); }

    std::string path(const std::string& name) const
    {
        return folder.getChildFile(name).getFullPathName().toStdString();
    }

    // jalv with the plug-in; `window`: jalv.gtk3 showing the plug-in's own window. Its output
    // (with `-d`, the messages between plug-in and window) goes to <client>.log.
    std::unique_ptr<ChildProgram> startJalv(const std::string& client, bool window,
                                            std::vector<std::string> options = {},
                                            const juce::File& workingDirectory = {})
    {
        ChildProgram::Options run;
        // Line by line into the log, so that the test reads the messages as they come.
        run.arguments = {"stdbuf", "-oL"};
        if (window)
            run.arguments.insert(run.arguments.end(),
                                 {"jalv.gtk3", "--jack-name=" + client, "--exact-jack-name"});
        else
            run.arguments.insert(run.arguments.end(), {"jalv", "-n", client, "-x"});
        run.arguments.insert(run.arguments.end(), options.begin(), options.end());
        run.arguments.push_back(pluginUri);
        run.environment = {
            {"JACK_DEFAULT_SERVER", server->name()},
            {"LV2_PATH",
             juce::File(CORVANE_LV2_BUNDLE).getParentDirectory().getFullPathName().toStdString()},
            // No desktop session here: GTK keeps its settings in memory.
            {"GSETTINGS_BACKEND", "memory"},
            {"NO_AT_BRIDGE", "1"}};
        run.outputFile = path(client + ".log");
        run.workingDirectory = workingDirectory.getFullPathName().toStdString();
        // The console host reads commands until its input ends.
        run.pipeInput = !window;
        return std::make_unique<ChildProgram>(run);
    }

    // The input through the plug-in in jalv, from the first frame of a cycle.
    std::optional<Channels> playThrough(const std::string& client, const Channels& input)
    {
        zv::test::JackPlayer player(server->name(), 2);
        if (!player.connectTo(client, "audio_in_", "audio_out_", 15s))
            return std::nullopt;
        auto output = player.play(input, 60s);
        reportedLatency = player.latencyReportedBy(client);
        return output;
    }

    // corvane-render on the same input with these values (and further arguments), the latency
    // kept and JACK's period as its block.
    Channels render(const Channels& input, const Settings& settings,
                    const juce::StringArray& arguments = {})
    {
        const auto inputFile = folder.getChildFile("input.wav");
        const auto outputFile = folder.getChildFile("rendered.wav");
        if (!zv::test::writeWav(inputFile, input, zv::test::JackServer::sampleRate))
            return {};
        juce::StringArray command{CORVANE_RENDER_PATH,
                                  inputFile.getFullPathName(),
                                  outputFile.getFullPathName(),
                                  "--raw",
                                  "--block",
                                  juce::String(zv::test::JackServer::periodSize)};
        for (const auto& [identifier, value] : settings)
            command.addArray({"--param", juce::String(identifier) + "=" + juce::String(value)});
        command.addArray(arguments);
        juce::ChildProcess tool;
        if (!tool.start(command))
            return {};
        const auto text = tool.readAllProcessOutput();
        if (!tool.waitForProcessToFinish(60000) || tool.getExitCode() != 0)
        {
            ADD_FAILURE() << text;
            return {};
        }
        return zv::test::readWav(outputFile);
    }

    std::string log(const std::string& client) const
    {
        return juce::File(path(client + ".log")).loadFileAsString().toStdString();
    }

    // Waits until the client's log holds the text, within generous bounds for a loaded machine.
    bool awaitInLog(const std::string& client, const std::string& text) const
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (log(client).find(text) == std::string::npos)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(100ms);
        }
        return true;
    }

    // A display of its own for every test, the console host's too, and made DISPLAY before JUCE
    // starts here: JUCE connects to one whenever it can (":0" when none is set), and a foreign one
    // going away ends the program. 1920 x 1200, the size the window was tried on.
    zv::test::VirtualScreen screen{1920, 1200};
    juce::ScopedJuceInitialiser_GUI gui;
    zv::test::TemporaryHome home;
    juce::File folder;
    std::unique_ptr<zv::test::JackServer> server;
    std::pair<unsigned, unsigned> reportedLatency;
};

TEST_F(Jalv, PlaysTheInputDelayedByTheLatencyItReports)
{
    auto jalv = startJalv("corvane", false);
    const auto input = bassNotes(2.0);
    const auto output = playThrough("corvane", input);
    ASSERT_TRUE(output.has_value()) << log("corvane");

    // jalv reads the plug-in's latency port and tells JACK.
    EXPECT_EQ(reportedLatency.first, static_cast<unsigned>(latency));
    EXPECT_EQ(reportedLatency.second, static_cast<unsigned>(latency));
    // At the defaults the output is the input, delayed by exactly that latency, bit for bit.
    const auto delayed = compare(*output, input, latency, latency);
    EXPECT_EQ(delayed.mismatches, 0u) << delayed;
    EXPECT_TRUE(jalv->running());
}

// A factory preset chosen from the bundle's presets in the console host ("presets", then
// "preset URI": what a host's preset menu does) plays as corvane-render plays the preset's file.
TEST_F(Jalv, PlaysAFactoryPresetChosenFromItsPresetListAsTheRendererPlaysItsFile)
{
    auto jalv = startJalv("corvane", false);
    ASSERT_TRUE(jalv->writeInput("presets\n"));
    ASSERT_TRUE(awaitInLog("corvane", " (Punchy Kick)\n")) << log("corvane");
    const auto listing = log("corvane");
    const auto end = listing.find(" (Punchy Kick)\n");
    const auto start = listing.rfind(pluginUri, end);
    ASSERT_NE(start, std::string::npos) << listing;
    const auto preset = listing.substr(start, end - start);
    // Commands run in turn: once the help is out, the preset is in place.
    ASSERT_TRUE(jalv->writeInput("preset " + preset + "\nhelp\n"));
    ASSERT_TRUE(awaitInLog("corvane", "Display this help message")) << log("corvane");

    const auto input = bassNotes(3.0);
    const auto output = playThrough("corvane", input);
    ASSERT_TRUE(output.has_value()) << log("corvane");
    const auto rendered = render(input, {},
                                 {"--preset", juce::File(CORVANE_FACTORY_PRESETS_DIR)
                                                  .getChildFile("Punchy Kick.zvp")
                                                  .getFullPathName()});
    ASSERT_EQ(rendered.size(), 2u);
    const auto againstRender = compare(*output, rendered, 0);
    EXPECT_EQ(againstRender.mismatches, 0u) << againstRender;
    EXPECT_GT(compare(*output, input, latency).largest, 0.01f);
}

// jalv.gtk3, with the plug-in's own window.
class JalvWindow : public Jalv
{
protected:
    // The plug-in's window once jalv shows it: the first window of that size under jalv's.
    static std::optional<zv::test::ScreenArea> awaitWindowOfSize(int width, int height)
    {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (const auto area = zv::test::findWindowOfSize(width, height))
                return area;
            std::this_thread::sleep_for(100ms);
        }
        return std::nullopt;
    }

    // File › Save in jalv's menu, as a user does it: Ctrl+S over jalv's own menu bar (keys go
    // where the pointer is), a name typed into the dialog, which opens in jalv's working folder,
    // and Return. Empty when saved, otherwise the step that failed.
    std::string saveState(const juce::File& target)
    {
        const auto window = zv::test::findTopLevelWindow("Corvane");
        if (!window)
            return "no jalv window";
        std::optional<zv::test::ScreenArea> dialog;
        for (int attempt = 0; attempt < 3 && !dialog; ++attempt)
        {
            zv::test::movePointer(window->x + 300, window->y + 10);
            zv::test::pressKey("s", true);
            for (int i = 0; i < 30 && !dialog; ++i, std::this_thread::sleep_for(100ms))
                dialog = zv::test::findTopLevelWindow("Save State");
        }
        if (!dialog)
            return "no Save State dialog";
        // A plain name: a typed path would have the dialog complete its folders under the typing.
        zv::test::movePointer(dialog->x + dialog->width / 2, dialog->y + dialog->height / 2);
        zv::test::typeText(target.getFileName().toStdString());
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            zv::test::pressKey("Return", false);
            for (int i = 0; i < 20; ++i, std::this_thread::sleep_for(100ms))
                if (target.getChildFile("state.ttl").existsAsFile())
                    return {};
        }
        return "nothing saved in " + target.getFullPathName().toStdString();
    }
};

TEST_F(JalvWindow, ShowsThePlugInsWindowAtItsDesignSize)
{
    auto jalv = startJalv("corvane", true);
    const auto window = awaitWindowOfSize(designWidth, designHeight);
    ASSERT_TRUE(window.has_value()) << log("corvane");
    std::this_thread::sleep_for(500ms);
    const auto pixels = zv::test::grabScreen(*window);
    const auto background = std::count(pixels.begin(), pixels.end(), 0x02243bu);
    EXPECT_GT(background, 10000) << "the product window is drawn";
    EXPECT_TRUE(jalv->running());
}

// jalv.gtk3 gives the plug-in whatever area its window has. In one far wider than the window's
// proportions the whole editor shows inside it (the rest is the wrapper's black), rather than
// scaled from the width alone and cut off at the bottom.
TEST_F(JalvWindow, FitsTheWindowInsideAnAreaOutOfItsProportions)
{
    auto jalv = startJalv("corvane", true);
    const auto window = awaitWindowOfSize(designWidth, designHeight);
    ASSERT_TRUE(window.has_value()) << log("corvane");
    const auto menuHeight = window->y; // jalv's menu bar above the plug-in
    const auto drawnExtent = [](const zv::test::ScreenArea& area)
    {
        const auto pixels = zv::test::grabScreen(area);
        std::pair<int, int> extent{-1, -1};
        for (int y = 0; y < area.height; ++y)
            for (int x = 0; x < area.width; ++x)
                if (pixels[static_cast<std::size_t>(y * area.width + x)] == 0x02243bu)
                    extent = {std::max(extent.first, x), std::max(extent.second, y)};
        return extent;
    };
    // The plug-in has drawn itself before its host's area changes.
    for (int i = 0; i < 150 && drawnExtent(*window).second < designHeight - 10; ++i)
        std::this_thread::sleep_for(200ms);

    // The furthest pixels of the editor's background, once it has drawn at its new size. jalv may
    // still be settling the plug-in's first size request and take its own size back: the window
    // is resized again when it is not the size asked for, and now and then nudged.
    const zv::test::ScreenArea area{window->x, window->y, 1600, 700};
    std::pair<int, int> extent{-1, -1};
    for (int i = 0; i < 60 && extent.second < designHeight; ++i, std::this_thread::sleep_for(200ms))
    {
        if (i % 15 == 14)
            zv::test::resizeTopLevelWindow("Corvane", 1599, 700 + menuHeight);
        else if (!zv::test::findWindowOfSize(1600, 700))
            zv::test::resizeTopLevelWindow("Corvane", 1600, 700 + menuHeight);
        extent = drawnExtent(area);
    }
    const auto [right, bottom] = extent;
    // 897 x 700 in the window's proportions; the background shows near both of its edges.
    EXPECT_GT(right, 860);
    EXPECT_LT(right, 897);
    EXPECT_GT(bottom, 660);
}

// The values a plug-in sent, by parameter identifier, as jalv's message dump shows them
// ("patch:property <URI:identifier>" then "patch:value "V"").
std::map<std::string, float> reportedValues(const std::string& dump)
{
    std::map<std::string, float> values;
    const std::string property = "patch:property <" + pluginUri + ":";
    for (auto at = dump.find(property); at != std::string::npos; at = dump.find(property, at + 1))
    {
        const auto idStart = at + property.size();
        const auto idEnd = dump.find('>', idStart);
        const auto valueStart = dump.find("patch:value \"", idEnd);
        if (idEnd == std::string::npos || valueStart == std::string::npos)
            break;
        values[dump.substr(idStart, idEnd - idStart)] = std::stof(dump.substr(valueStart + 13));
    }
    return values;
}

// A fresh instance tells its host every value from the start, not only after a state is loaded:
// jalv asks for them (patch:Get) when it starts, and a host that shows the controls needs them.
TEST_F(JalvWindow, ReportsEveryParameterValueFromTheStart)
{
    auto jalv = startJalv("corvane", true, {"--dump"});
    ASSERT_TRUE(awaitWindowOfSize(designWidth, designHeight).has_value()) << log("corvane");
    const auto& definitions = zv::xq::corvane::v1::parameterDefinitions();
    auto values = reportedValues(log("corvane"));
    for (int i = 0; i < 300 && values.size() < definitions.size();
         ++i, std::this_thread::sleep_for(100ms))
        values = reportedValues(log("corvane"));
    EXPECT_EQ(values.size(), definitions.size());
    for (const auto& definition : definitions)
    {
        const auto found = values.find(definition.identifier);
        if (found != values.end())
        {
            EXPECT_NEAR(found->second, definition.defaultValue, 1e-4f) << definition.identifier;
        }
    }
}

// Clicks on what is no parameter reach jalv as "the state changed" (so that a host marks its
// session modified): soft bypass, and SUB's mute button, which also sets its mute parameter. A/B
// "Copy" changes nothing jalv stores (B is not part of the state) and does not.
TEST_F(JalvWindow, TellsJalvOfSoftBypassAndMuteClicks)
{
    auto jalv = startJalv("corvane", true, {"--dump"});
    const auto window = awaitWindowOfSize(designWidth, designHeight);
    ASSERT_TRUE(window.has_value()) << log("corvane");
    std::this_thread::sleep_for(500ms);
    const auto messages = [&](const std::string& what)
    {
        const auto text = log("corvane");
        std::size_t count = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    };
    const auto awaitMore = [&](const std::string& what, std::size_t than)
    {
        for (int i = 0; i < 300 && messages(what) <= than; ++i)
            std::this_thread::sleep_for(100ms);
        return messages(what);
    };

    const zv::test::ScreenArea abSwitch{window->x + abSwitchX - 20, window->y + abSwitchY - 8, 40,
                                        16};
    const auto sidesEqual = zv::test::grabScreen(abSwitch);
    const auto awaitSwitch = [&](bool equal)
    {
        for (int i = 0; i < 300 && (zv::test::grabScreen(abSwitch) == sidesEqual) != equal; ++i)
            std::this_thread::sleep_for(100ms);
        return (zv::test::grabScreen(abSwitch) == sidesEqual) == equal;
    };

    // The mute first: soft bypass lays its layer over every other control.
    const auto before = messages("StateChanged");
    zv::test::click(window->x + subMuteX, window->y + subMuteY);
    EXPECT_GT(awaitMore(":sub_mute_A>", 0), 0u) << "the mute parameter\n" << log("corvane");
    EXPECT_GT(awaitMore("StateChanged", before), before) << "after the mute click";
    ASSERT_TRUE(awaitSwitch(false)) << "A and B still shown equal after the mute click";

    // The copy is made once the A/B switch shows the two sides equal again; jalv hears of a
    // click within a cycle of JACK's (about 11 ms), so a second leaves room for any notice.
    const auto afterMute = messages("StateChanged");
    zv::test::click(window->x + abCopyX, window->y + abCopyY);
    ASSERT_TRUE(awaitSwitch(true)) << "A and B not shown equal after the copy";
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(messages("StateChanged"), afterMute) << "after the copy";

    zv::test::click(window->x + softBypassX, window->y + softBypassY);
    EXPECT_GT(awaitMore("StateChanged", afterMute), afterMute) << "after the soft-bypass click";
}

// Values jalv sets (with -c, patch:Set messages from its start) show in the window: THUMP and PUNCH
// at -6 dB look alike, unlike SUB left at -inf.
TEST_F(JalvWindow, ShowsTheValuesJalvSets)
{
    auto jalv = startJalv("corvane", true,
                          {"-c", "corvane_sub_gain_dB_B=-6", "-c", "corvane_sub_gain_dB_C=-6"});
    const auto window = awaitWindowOfSize(designWidth, designHeight);
    ASSERT_TRUE(window.has_value()) << log("corvane");
    const auto fader = [&](int x) {
        return zv::test::grabScreen({window->x + x, window->y + 134, 63, 278});
    };
    constexpr int subX = 69, thumpX = 195, punchX = 321;
    for (int i = 0; i < 300 && fader(thumpX) == fader(subX); ++i)
        std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(300ms);
    EXPECT_NE(fader(thumpX), fader(subX));
    EXPECT_EQ(fader(thumpX), fader(punchX));
}

// The plug-in's embedded window loses the keyboard focus now and then: to the desktop, or for a
// moment to the host's window when a window manager focuses it on every click (openbox does).
// Typing into a value box must keep working after that and a click on a button, not only in a
// fresh window.
TEST_F(JalvWindow, TypingIntoAValueBoxKeepsWorkingAfterAButtonClick)
{
    auto jalv = startJalv("corvane", true, {"--dump"});
    const auto window = awaitWindowOfSize(designWidth, designHeight);
    ASSERT_TRUE(window.has_value()) << log("corvane");
    std::this_thread::sleep_for(500ms);
    // Each click comes after the focus has left, once the window has had time to hear of it.
    const auto clickAt = [&](int x, int y)
    {
        zv::test::focusDesktop();
        std::this_thread::sleep_for(300ms);
        zv::test::quickClick(window->x + x, window->y + y);
    };
    // A click, once the window shows what it changed around the point clicked.
    const auto clickAndAwait = [&](int x, int y)
    {
        const zv::test::ScreenArea around{window->x + x - 28, window->y + y - 8, 56, 16};
        const auto before = zv::test::grabScreen(around);
        clickAt(x, y);
        for (int i = 0; i < 300 && zv::test::grabScreen(around) == before; ++i)
            std::this_thread::sleep_for(100ms);
    };
    // Into Output's value box, once its text editor shows.
    const auto typeOutput = [&](const std::string& text)
    {
        clickAndAwait(outputBoxX, outputBoxY);
        zv::test::typeText(text);
        zv::test::pressKey("Return", false);
    };
    const auto awaitOutput = [&](float value)
    {
        for (int i = 0; i < 300; ++i, std::this_thread::sleep_for(100ms))
        {
            const auto values = reportedValues(log("corvane"));
            const auto found = values.find("output_gain_dB");
            if (found != values.end() && found->second == value)
                return true;
        }
        return false;
    };

    typeOutput("-1");
    EXPECT_TRUE(awaitOutput(-1.0f)) << "in a fresh window";
    clickAndAwait(subMuteX, subMuteY);
    typeOutput("-2");
    EXPECT_TRUE(awaitOutput(-2.0f)) << "after a click on SUB's mute button";
    // The swap brings back B's 0 dB: the value typed next must replace it.
    clickAndAwait(abSwitchX, abSwitchY);
    typeOutput("-3");
    EXPECT_TRUE(awaitOutput(-3.0f)) << "after a click on A|B";
}

// A state that jalv saved itself, loaded with -l, plays as corvane-render plays its values.
TEST_F(JalvWindow, PlaysAStateItSavedAsTheRenderToolPlaysItsValues)
{
    const Settings settings = {{"sub_gain_dB_A", -6.0f}, {"sub_gain_dB_B", -9.0f},
                               {"sub_drive_A", 25.0f},   {"sat_gain_dB", -6.0f},
                               {"sat_drive", 30.0f},     {"sat_lowpass", 250.0f},
                               {"output_gain_dB", -1.5f}};
    const auto given = folder.getChildFile("given");
    writeStateFolder(given, pluginState(settings));
    // In a folder of its own, which jalv works in, so that no other name completes the one typed.
    const auto saved = folder.getChildFile("by-jalv").getChildFile("state");
    ASSERT_TRUE(saved.getParentDirectory().createDirectory());
    {
        auto jalv = startJalv("saving", true, {"--load=" + given.getFullPathName().toStdString()},
                              saved.getParentDirectory());
        ASSERT_TRUE(awaitWindowOfSize(designWidth, designHeight).has_value()) << log("saving");
        const auto failed = saveState(saved);
        ASSERT_TRUE(failed.empty()) << failed << "\n" << log("saving");
    }
    ASSERT_TRUE(saved.getChildFile("manifest.ttl").existsAsFile());

    auto jalv = startJalv("loaded", false, {"-l", saved.getFullPathName().toStdString()});
    const auto input = bassNotes(3.0);
    const auto output = playThrough("loaded", input);
    ASSERT_TRUE(output.has_value()) << log("loaded");
    const auto rendered = render(input, settings);
    ASSERT_EQ(rendered.size(), 2u);
    const auto againstRender = compare(*output, rendered, 0);
    EXPECT_EQ(againstRender.mismatches, 0u) << againstRender;
    // The values took effect: the output is not merely the delayed input.
    EXPECT_GT(compare(*output, input, latency).largest, 0.01f);
}

// A state whose mute parameters and column flags disagree, as host automation leaves one: SUB's
// mute parameter on without its flag, THUMP's "mute" flag and the saturation's "solo" flag with
// their parameters off. The console host and jalv.gtk3 with the window open play it alike, as
// corvane-render plays its parameters.
TEST_F(JalvWindow, PlaysAStateAlikeWithTheWindowOpenAndClosed)
{
    const Settings settings = {{"sub_gain_dB_A", -6.0f}, {"sub_gain_dB_B", -6.0f},
                               {"sub_gain_dB_C", -6.0f}, {"sat_gain_dB", -6.0f},
                               {"sat_drive", 30.0f},     {"sub_mute_A", 1.0f}};
    const auto given = folder.getChildFile("given");
    writeStateFolder(
        given,
        pluginState(settings,
                    [](juce::ValueTree& tree)
                    {
                        auto flags = tree.getOrCreateChildWithName("preset_state", nullptr);
                        flags.removeAllProperties(nullptr);
                        flags.setProperty("mute1", true, nullptr);
                        flags.setProperty("solo3", true, nullptr);
                        for (const char* id : {"sub_mute_B", "sub_mute_C", "sat_mute", "dry_mute"})
                            tree.getChildWithProperty("id", id).setProperty("value", 0.0f, nullptr);
                    }));
    const auto input = bassNotes(2.0);
    const auto rendered = render(input, settings);
    ASSERT_EQ(rendered.size(), 2u);

    std::optional<Channels> closed, open;
    {
        auto jalv = startJalv("closed", false, {"-l", given.getFullPathName().toStdString()});
        closed = playThrough("closed", input);
        ASSERT_TRUE(closed.has_value()) << log("closed");
    }
    {
        auto jalv = startJalv("open", true, {"--load=" + given.getFullPathName().toStdString()});
        ASSERT_TRUE(awaitWindowOfSize(designWidth, designHeight).has_value()) << log("open");
        std::this_thread::sleep_for(300ms);
        open = playThrough("open", input);
        ASSERT_TRUE(open.has_value()) << log("open");
    }
    const auto closedAgainstRender = compare(*closed, rendered, 0);
    EXPECT_EQ(closedAgainstRender.mismatches, 0u) << "window closed: " << closedAgainstRender;
    const auto openAgainstRender = compare(*open, rendered, 0);
    EXPECT_EQ(openAgainstRender.mismatches, 0u) << "window open: " << openAgainstRender;
}

} // namespace
