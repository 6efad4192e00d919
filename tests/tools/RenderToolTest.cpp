// corvane-render as a user runs it: real files in a temporary folder, real exit codes.
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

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

    juce::File folder;
};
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
