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
