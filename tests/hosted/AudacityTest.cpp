// The built LV2 bundle in Audacity itself (Debian 12's 3.2.4), where it is installed: Audacity's
// own check of a new plug-in, then the effect applied through its scripting pipe and exported.
// Audacity is not among the packages the build installs; without it the test is skipped.
//
// Two starts: Audacity checks new plug-ins in a process of its own that also starts the
// scripting module, which replaces the named pipes the first process already waits on, so the
// pipe serves only a start with nothing new to check. Every other LV2 plug-in on the system is
// registered beforehand as already seen, so only Corvane is checked.
#include "tests/hosted/AudacityScriptPipe.h"
#include "tests/hosted/ChildProgram.h"
#include "tests/hosted/LockFile.h"
#include "tests/hosted/VirtualScreen.h"
#include "tests/support/BassNotes.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/WavFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using zv::test::ChildProgram;

const juce::String pluginUri = CORVANE_LV2_URI;
constexpr double sampleRate = 44100.0;
constexpr int latency = 4096; // at 44.1 kHz

std::optional<juce::File> findInPath(const juce::String& name)
{
    for (const auto& folder : juce::StringArray::fromTokens(
             juce::SystemStats::getEnvironmentVariable("PATH", {}), ":", {}))
        if (const auto candidate =
                juce::File::getCurrentWorkingDirectory().getChildFile(folder).getChildFile(name);
            candidate.existsAsFile())
            return candidate;
    return std::nullopt;
}

// Where Audacity 3.2.4 looks for LV2 bundles: LV2_PATH first, then its own list.
juce::String audacityLv2Path(const juce::File& home)
{
    return juce::StringArray{juce::File(CORVANE_LV2_BUNDLE).getParentDirectory().getFullPathName(),
                             home.getChildFile(".lv2").getFullPathName(),
                             "/usr/local/lib64/lv2",
                             "/usr/lib64/lv2",
                             "/usr/local/lib/lv2",
                             "/usr/lib/lv2",
                             "/usr/lib/x86_64-linux-gnu/lv2"}
        .joinIntoString(":");
}

// A plug-in registry in which every LV2 plug-in but ours has been seen already (as Audacity
// stores one it could not load), so that starting Audacity checks ours alone.
bool writeRegistry(const juce::File& home)
{
    zv::test::ScopedEnvironment lv2Path("LV2_PATH", audacityLv2Path(home).toStdString());
    const auto listing = zv::test::runProgram({"lv2ls"});
    if (listing.exitCode != 0)
        return false;
    const juce::String provider = "Module__The Audacity Team_LV2 Effects_";
    juce::String text = "pluginregistryversion=1.2\n[pluginregistry]\n[pluginregistry/Stub]\n";
    for (const auto& uri : juce::StringArray::fromLines(listing.output))
    {
        if (uri.isEmpty() || uri == pluginUri)
            continue;
        const auto id = provider + "_" + uri;
        const auto key =
            juce::Base64::toBase64(id.toRawUTF8(), id.getNumBytesAsUTF8()).replace("=", "\\=");
        text << "[pluginregistry/Stub/base64\\:" << key << "]\nPath=" << uri
             << "\nSymbol=\nName=\nVersion=\nVendor=\nDescription=\nProviderID=" << provider
             << "\nEnabled=0\nValid=0\n";
    }
    return home.getChildFile(".config/audacity/pluginregistry.cfg").replaceWithText(text);
}

// Fresh preferences for one start: no welcome, projects kept in `projects`, the scripting module
// on (its path and date as Audacity stores them, or it asks), WAV exported as 32-bit float.
bool writePreferences(const juce::File& home, const juce::File& scriptModule,
                      const juce::File& projects)
{
    projects.createDirectory();
    const auto moduleDate = scriptModule.getLastModificationTime().formatted("%Y-%m-%dT%H:%M:%S");
    return home.getChildFile(".config/audacity/audacity.cfg")
        .replaceWithText("PrefsVersion=1.1.1r1\n[Version]\nMajor=3\nMinor=2\nMicro=4\n"
                         "[GUI]\nShowSplashScreen=0\n"
                         "[Directories]\nTempDir=" +
                         projects.getFullPathName() +
                         "\n"
                         "[Module]\nmod-script-pipe=1\n"
                         "[ModulePath]\nmod-script-pipe=" +
                         scriptModule.getFullPathName() +
                         "\n"
                         "[ModuleDateTime]\nmod-script-pipe=" +
                         moduleDate +
                         "\n"
                         "[FileFormats]\nExportFormat_SF1=65542\n"
                         "[FileFormats/ExportFormat_SF1_Type]\nWAV_10000=6\n");
}

// The Enabled and Valid flags Audacity stored for our plug-in, once it has.
std::optional<std::pair<bool, bool>> registeredFlags(const juce::File& home)
{
    const auto text = home.getChildFile(".config/audacity/pluginregistry.cfg").loadFileAsString();
    const auto at = text.indexOf("\nPath=" + pluginUri + "\n");
    if (at < 0)
        return std::nullopt;
    const auto group = text.substring(at, text.indexOf(at + 1, "\n["));
    return std::make_pair(group.contains("\nEnabled=1"), group.contains("\nValid=1"));
}

TEST(Audacity, ChecksCorvaneAndAppliesItAsTheRendererKeepingItsLatency)
{
    const auto audacity = findInPath("audacity");
    if (!audacity)
        GTEST_SKIP() << "Audacity is not installed (apt-get install audacity)";
    const auto scriptModule =
        audacity->getParentDirectory().getSiblingFile("lib/audacity/modules/mod-script-pipe.so");
    if (!scriptModule.existsAsFile())
        GTEST_SKIP() << "Audacity without its scripting module at "
                     << scriptModule.getFullPathName();

    // Audacity's scripting pipes are named after the user alone: test programs running side by
    // side take turns, or one would drive the other's Audacity.
    const zv::test::LockFile turn("audacity-test", zv::test::LockFile::Wait::untilFree);
    zv::test::VirtualScreen screen{1920, 1200};
    ASSERT_TRUE(screen.ready()) << "no virtual display";
    zv::test::TemporaryHome home;
    const auto folder = home.getFolder();
    ASSERT_TRUE(folder.getChildFile(".config/audacity").createDirectory());
    ASSERT_TRUE(writeRegistry(folder));

    const auto start = [&](const std::string& log)
    {
        ChildProgram::Options options;
        options.arguments = {audacity->getFullPathName().toStdString()};
        options.environment = {
            {"LV2_PATH",
             juce::File(CORVANE_LV2_BUNDLE).getParentDirectory().getFullPathName().toStdString()},
            {"GSETTINGS_BACKEND", "memory"},
            {"NO_AT_BRIDGE", "1"}};
        options.outputFile = folder.getChildFile(log).getFullPathName().toStdString();
        return std::make_unique<ChildProgram>(options);
    };

    // The first start checks the new plug-in, and keeps it enabled and valid.
    ASSERT_TRUE(writePreferences(folder, scriptModule, folder.getChildFile("projects-1")));
    {
        auto checking = start("audacity-check.log");
        std::optional<std::pair<bool, bool>> flags;
        for (int i = 0; i < 900 && !flags; ++i, std::this_thread::sleep_for(100ms))
            flags = registeredFlags(folder);
        ASSERT_TRUE(flags.has_value()) << "Audacity registered nothing for " << pluginUri;
        EXPECT_TRUE(flags->first) << "stored disabled";
        EXPECT_TRUE(flags->second) << "stored as incompatible";
    }

    // The second applies it to bass notes, through the menu's command, and exports the result.
    const auto input = zv::test::bassNotes(sampleRate, 3.0);
    const auto inputFile = folder.getChildFile("in.wav");
    const auto appliedFile = folder.getChildFile("applied.wav");
    ASSERT_TRUE(zv::test::writeWav(inputFile, input, sampleRate));
    ASSERT_TRUE(writePreferences(folder, scriptModule, folder.getChildFile("projects-2")));
    {
        auto applying = start("audacity-apply.log");
        zv::test::AudacityScriptPipe pipe;
        ASSERT_TRUE(pipe.connect(60s)) << "Audacity's scripting pipe did not open";
        for (const auto& line :
             {"Import2: Filename=\"" + inputFile.getFullPathName() + "\"",
              juce::String("SelectAll:"), juce::String("Corvane:"), juce::String("SelectAll:"),
              "Export2: Filename=\"" + appliedFile.getFullPathName() + "\" NumChannels=2"})
        {
            const auto answer = pipe.command(line.toStdString(), 60s);
            ASSERT_TRUE(answer.has_value()) << line << ": no answer";
            ASSERT_NE(answer->find("BatchCommand finished: OK"), std::string::npos)
                << line << ": " << *answer;
        }
    }

    // Audacity applies the effect as the renderer renders it, the latency kept (Audacity 3.2.4
    // compensates the latency of no LV2 plug-in) and the result as long as the input.
    const auto rendered = folder.getChildFile("rendered.wav");
    const auto render =
        zv::test::runProgram({CORVANE_RENDER_PATH, inputFile.getFullPathName(),
                              rendered.getFullPathName(), "--raw", "--block", "8192"});
    ASSERT_EQ(render.exitCode, 0) << render.output;
    const auto expected = zv::test::readWav(rendered);
    const auto applied = zv::test::readWav(appliedFile);
    ASSERT_EQ(applied.size(), 2u) << "nothing exported";
    ASSERT_EQ(applied[0].size(), input[0].size());
    std::size_t mismatches = 0;
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < input[c].size(); ++i)
            mismatches += applied[c][i] != expected[c][i] ? 1 : 0;
    EXPECT_EQ(mismatches, 0u);
    // At its defaults that is the input a latency late.
    EXPECT_EQ(applied[0][latency + 1000], input[0][1000]);
}

} // namespace
