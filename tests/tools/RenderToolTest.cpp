// corvane-render as a user runs it: real files in a temporary folder, real exit codes.
#include "core/CorvaneProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

ToolRun render(const juce::StringArray& args)
{
    juce::StringArray command{CORVANE_RENDER_PATH};
    command.addArray(args);
    juce::ChildProcess process;
    ToolRun run;
    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish(60000);
    run.exitCode = static_cast<int>(process.getExitCode());
    return run;
}

std::unique_ptr<juce::AudioFormatReader> openWav(const juce::File& file)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader>(wav.createReaderFor(file.createInputStream().release(), true));
}

class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile("corvane-render-test");
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File writeWav(const juce::String& name, double rate, int channels, int samples)
    {
        const juce::File file = folder.getChildFile(name);
        juce::AudioBuffer<float> buffer(channels, samples);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample(c, i, 0.5f * std::sin(0.01f * float(i) * float(c + 1)));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(file.createOutputStream().release(), rate, unsigned(channels), 24, {}, 0));
        EXPECT_NE(writer, nullptr);
        writer->writeFromAudioSampleBuffer(buffer, 0, samples);
        return file;
    }

    // A preset saved by the plug-in's processor with these plain values.
    juce::File writePreset(const juce::String& name,
                           const std::vector<std::pair<const char*, float>>& values)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        zv::xq::corvane::v1::CorvaneProcessor processor;
        for (const auto& [identifier, value] : values)
        {
            auto* parameter = processor.valueTreeState.getParameter(identifier);
            EXPECT_NE(parameter, nullptr) << identifier;
            parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
        }
        processor.setSoftBypass(true); // never taken from a preset
        const juce::File file = folder.getChildFile(name);
        EXPECT_TRUE(processor.savePreset(file.getFullPathName(), false));
        return file;
    }

    juce::File folder;
};

juce::AudioBuffer<float> samplesOf(const juce::File& file)
{
    auto reader = openWav(file);
    juce::AudioBuffer<float> buffer;
    if (reader == nullptr)
        return buffer;
    buffer.setSize(static_cast<int>(reader->numChannels), static_cast<int>(reader->lengthInSamples));
    reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

bool sameSamples(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp(a.getReadPointer(c), b.getReadPointer(c), sizeof(float) * size_t(a.getNumSamples())) != 0)
            return false;
    return true;
}
} // namespace

TEST_F(RenderTool, RendersGeneratedSignalsToFloatWavOfTheInputLength)
{
    for (const char* generator : {"gen:bassline", "gen:sine:55", "gen:sweep", "gen:silence"})
    {
        for (const bool raw : {false, true})
        {
            const juce::File out = folder.getChildFile("out.wav");
            juce::StringArray args{generator, out.getFullPathName(), "--seconds", "0.5", "--rate", "44100",
                                   "--channels", "3", "--block", "300"};
            if (raw)
                args.add("--raw");
            const ToolRun run = render(args);
            ASSERT_EQ(run.exitCode, 0) << run.output;
            EXPECT_TRUE(run.output.contains("latency 4096 samples")) << run.output;
            EXPECT_TRUE(run.output.contains("rate 44100 Hz, 3 channels")) << run.output;

            auto reader = openWav(out);
            ASSERT_NE(reader, nullptr) << generator;
            EXPECT_EQ(reader->sampleRate, 44100.0);
            EXPECT_EQ(reader->numChannels, 3u);
            EXPECT_EQ(reader->bitsPerSample, 32u);
            EXPECT_TRUE(reader->usesFloatingPointData);
            EXPECT_EQ(reader->lengthInSamples, 22050);
            reader.reset();
            ASSERT_TRUE(out.deleteFile());
        }
    }
}

TEST_F(RenderTool, RendersAnAudioFile)
{
    const juce::File in = writeWav("in.wav", 96000, 2, 30000);
    const juce::File out = folder.getChildFile("rendered.wav");
    const ToolRun run = render({in.getFullPathName(), out.getFullPathName()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.output.contains("latency 8192 samples")) << run.output;
    auto reader = openWav(out);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, 30000);
    EXPECT_EQ(reader->numChannels, 2u);
}

TEST_F(RenderTool, BadInputGivesOneLineErrorAndNoOutputFile)
{
    const juce::File notAudio = folder.getChildFile("text.wav");
    ASSERT_TRUE(notAudio.replaceWithText("this is not audio"));
    const juce::String slowFile = writeWav("slow.wav", 22050, 1, 5000).getFullPathName();
    const juce::String out = folder.getChildFile("out.wav").getFullPathName();

    const struct
    {
        juce::StringArray args;
        const char* message;
    } cases[] = {
        {{folder.getChildFile("missing.wav").getFullPathName(), out}, "no such file"},
        {{notAudio.getFullPathName(), out}, "unreadable or unsupported audio file"},
        {{slowFile, out}, "unsupported sample rate 22050 Hz"},
        {{"gen:sine", out, "--rate", "22050"}, "unsupported sample rate 22050 Hz"},
        {{"gen:sine", out, "--channels", "17"}, "17 channels; at most 16"},
        {{"gen:noise", out}, "unknown generator"},
        {{"gen:sine:-3", out}, "gen:sine needs a frequency"},
        {{"gen:sine", out, "--frobnicate"}, "unknown option '--frobnicate'"},
        {{"gen:sine", out, "--block", "0"}, "--block must be"},
        {{"gen:sine", out, "--seconds"}, "--seconds needs a value"},
        {{"gen:sine"}, "need an INPUT and an OUTPUT.wav"},
        {{"gen:sine", folder.getChildFile("no/such/folder/out.wav").getFullPathName()},
         "output folder does not exist"},
    };
    for (const auto& c : cases)
    {
        const ToolRun run = render(c.args);
        EXPECT_NE(run.exitCode, 0) << c.args.joinIntoString(" ");
        EXPECT_TRUE(run.output.contains(c.message)) << run.output;
        EXPECT_EQ(run.output.trim().indexOfChar('\n'), -1) << "one line: " << run.output;
        EXPECT_FALSE(juce::File(out).exists()) << c.args.joinIntoString(" ");
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories
                                               | juce::File::ignoreHiddenFiles, "*out*"),
                  0);
    }
    // No temporary file left behind either.
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, ".*").size(), 0);
}

TEST_F(RenderTool, RefusesUnknownOrOutOfRangeParametersWithExitCodeTwo)
{
    const juce::String out = folder.getChildFile("out.wav").getFullPathName();
    const struct
    {
        const char* param;
        const char* message;
    } cases[] = {
        {"sub_gain_dB_Z=-6", "unknown parameter 'sub_gain_dB_Z'"},
        {"SAT_DRIVE=10", "unknown parameter 'SAT_DRIVE'"},
        {"sat_drive=100.5", "sat_drive must be from 0 to 100, not '100.5'"},
        {"sub_gain_dB_A=12.1", "sub_gain_dB_A must be from -100.0 to 12.0 dB, not '12.1'"},
        {"sub_gain_dB_A=-120", "sub_gain_dB_A must be from -100.0 to 12.0 dB"},
        {"sub_Xover_C=100", "sub_Xover_C must be from 110 to 196 Hz"},
        {"sat_drive=loud", "--param sat_drive needs a number, not 'loud'"},
        {"sat_drive=nan", "--param sat_drive needs a number"},
        {"sat_drive=", "--param sat_drive needs a number"},
        {"sat_drive", "--param needs identifier=value, not 'sat_drive'"},
        {"=30", "--param needs identifier=value"},
    };
    for (const auto& c : cases)
    {
        const ToolRun run = render({"gen:sine", out, "--seconds", "0.1", "--param", c.param});
        EXPECT_EQ(run.exitCode, 2) << c.param;
        EXPECT_TRUE(run.output.contains(c.message)) << run.output;
        EXPECT_EQ(run.output.trim().indexOfChar('\n'), -1) << "one line: " << run.output;
        EXPECT_FALSE(juce::File(out).exists()) << c.param;
    }
    EXPECT_EQ(render({"gen:sine", out, "--param"}).exitCode, 2);
}

TEST_F(RenderTool, ReportsTheSnappedParametersThatDifferFromTheDefaults)
{
    const juce::File out = folder.getChildFile("out.wav");
    const ToolRun run = render({"gen:bassline", out.getFullPathName(), "--seconds", "0.2",
                                "--param", "sat_drive=10", "--param", "sat_drive=30.4",
                                "--param", "sub_gain_dB_A=-6.04", "--param", "sat_lowpass=250.5",
                                "--param", "sub_Xover_A=36.2", "--param", "sub_lowest_freq=12.34",
                                "--bypass"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.output.contains("parameters: sub_gain_dB_A=-6.0 dB, sat_drive=30, "
                                    "sat_lowpass=250.5 Hz, sub_lowest_freq=12.3 Hz, bypass\n"))
        << run.output;
    EXPECT_TRUE(out.existsAsFile());

    EXPECT_TRUE(render({"gen:sine", out.getFullPathName(), "--seconds", "0.2"})
                    .output.contains("parameters: defaults\n"));

    const ToolRun list = render({"--list-params"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(juce::StringArray::fromLines(list.output.trim()).size(), 48);
    EXPECT_TRUE(list.output.contains("sub_gain_dB_A             -100.0 to 12.0 dB, default -100.0"))
        << list.output;
}

TEST_F(RenderTool, APresetSoundsAsItsValuesAndParamsApplyAfterIt)
{
    const juce::File preset = writePreset("Deep Bass.zvp", {{"sub_gain_dB_A", -6.0f},
                                                           {"sat_gain_dB", -12.0f},
                                                           {"sat_drive", 30.0f}});
    const juce::File withPreset = folder.getChildFile("preset.wav");
    const juce::File withParams = folder.getChildFile("params.wav");
    const juce::StringArray signal{"gen:bassline", "--seconds", "0.5"};

    juce::StringArray args{signal};
    args.addArray({withPreset.getFullPathName(), "--preset", preset.getFullPathName()});
    const ToolRun run = render(args);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.output.contains("preset " + preset.getFullPathName() + "\n")) << run.output;
    // The preset's soft bypass is not taken: the effect runs.
    EXPECT_TRUE(run.output.contains(
        "parameters: sub_gain_dB_A=-6.0 dB, sat_gain_dB=-12.0 dB, sat_drive=30\n"))
        << run.output;

    args = signal;
    args.addArray({withParams.getFullPathName(), "--param", "sub_gain_dB_A=-6", "--param",
                   "sat_gain_dB=-12", "--param", "sat_drive=30"});
    ASSERT_EQ(render(args).exitCode, 0);
    EXPECT_TRUE(sameSamples(samplesOf(withPreset), samplesOf(withParams)));

    // A --param given as well is set over the preset, wherever it stands on the line.
    args = signal;
    args.addArray({"--param", "sat_drive=50", withPreset.getFullPathName(), "--preset",
                   preset.getFullPathName(), "--param", "sub_drive_A=10"});
    const ToolRun over = render(args);
    ASSERT_EQ(over.exitCode, 0) << over.output;
    EXPECT_TRUE(over.output.contains(
        "parameters: sub_gain_dB_A=-6.0 dB, sub_drive_A=10 %, sat_gain_dB=-12.0 dB, sat_drive=50\n"))
        << over.output;

    const ToolRun help = render({"--help"});
    EXPECT_TRUE(help.output.contains("--preset FILE.zvp")) << help.output;
    EXPECT_TRUE(help.output.contains("applied after --preset")) << help.output;
}

TEST_F(RenderTool, ABadPresetIsRefusedBeforeAnythingIsWritten)
{
    const juce::File text = folder.getChildFile("notes.zvp");
    ASSERT_TRUE(text.replaceWithText("not a preset"));
    const juce::File foreign = folder.getChildFile("foreign.zvp");
    {
        juce::ValueTree other("OtherPlugin");
        other.setProperty("x", 1, nullptr);
        juce::FileOutputStream stream(foreign);
        ASSERT_TRUE(stream.openedOk());
        other.writeToStream(stream);
    }
    const juce::File truncated = folder.getChildFile("truncated.zvp");
    {
        const juce::File good = writePreset("good.zvp", {{"sat_drive", 30.0f}});
        juce::MemoryBlock content;
        ASSERT_TRUE(good.loadFileAsData(content));
        ASSERT_TRUE(truncated.replaceWithData(content.getData(), content.getSize() / 2));
    }
    const juce::String out = folder.getChildFile("out.wav").getFullPathName();

    const struct
    {
        juce::String preset;
        const char* message;
        int exitCode;
    } cases[] = {
        {folder.getChildFile("missing.zvp").getFullPathName(), "no such preset file", 1},
        {folder.getFullPathName(), "no such preset file", 1},
        {text.getFullPathName(), "not a Corvane preset", 1},
        {foreign.getFullPathName(), "not a Corvane preset", 1},
        {truncated.getFullPathName(), "not a Corvane preset", 1},
    };
    for (const auto& c : cases)
    {
        const ToolRun run = render({"gen:sine", out, "--seconds", "0.1", "--preset", c.preset});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.preset;
        EXPECT_TRUE(run.output.contains(c.message)) << run.output;
        EXPECT_EQ(run.output.trim().indexOfChar('\n'), -1) << "one line: " << run.output;
        EXPECT_FALSE(juce::File(out).exists()) << c.preset;
    }

    const ToolRun twice = render({"gen:sine", out, "--preset", text.getFullPathName(), "--preset",
                                  text.getFullPathName()});
    EXPECT_EQ(twice.exitCode, 2);
    EXPECT_TRUE(twice.output.contains("--preset may be given once")) << twice.output;
    EXPECT_EQ(render({"gen:sine", out, "--preset"}).exitCode, 2);
    EXPECT_FALSE(juce::File(out).exists());
}
