// corvane-render as a user runs it: real files in a temporary folder, real exit codes.
#include "core/CorvaneProcessor.h"
#include "tests/support/GuardedState.h"
#include "tests/support/OggPages.h"
#include "tests/support/ProgramRun.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using ToolRun = zv::test::ProgramRun;

ToolRun render(const juce::StringArray& args)
{
    juce::StringArray command{CORVANE_RENDER_PATH};
    command.addArray(args);
    return zv::test::runProgram(command);
}

// corvane-render started by hand, for what ChildProcess cannot give it: arguments that are not
// UTF-8, a working folder, a limit on the size of the files it writes, more environment, and the
// signals it may be stopped by at their defaults.
struct Launch
{
    std::string folder; // the working folder, when not this process's
    rlim_t fileSizeLimit = RLIM_INFINITY;
    std::vector<std::string> environment; // added to this process's
};

struct Started
{
    pid_t pid = -1;
    int output = -1; // its standard output and error
};

Started start(const std::vector<std::string>& args, const Launch& how = {})
{
    std::vector<std::string> strings{CORVANE_RENDER_PATH};
    strings.insert(strings.end(), args.begin(), args.end());
    // A variable given replaces this process's of the same name.
    std::vector<std::string> environment = how.environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string entry = *variable;
        const auto name = entry.substr(0, entry.find('=') + 1);
        if (std::none_of(how.environment.begin(), how.environment.end(),
                         [&](const std::string& given) { return given.compare(0, name.size(), name) == 0; }))
            environment.push_back(entry);
    }
    std::vector<char*> argv, envp;
    for (auto& arg : strings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    int ends[2] = {-1, -1};
    Started started;
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return started;
    started.pid = ::fork();
    if (started.pid == 0)
    {
        ::dup2(ends[1], 1);
        ::dup2(ends[1], 2);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            ::signal(signal, SIG_DFL);
        const rlimit limit{how.fileSizeLimit, how.fileSizeLimit};
        if ((!how.folder.empty() && ::chdir(how.folder.c_str()) != 0)
            || (how.fileSizeLimit != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &limit) != 0))
            ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    started.output = ends[0];
    return started;
}

// Its exit code, or 128 and the signal that ended it.
ToolRun finish(const Started& started)
{
    ToolRun run;
    if (started.pid <= 0)
        return run;
    std::string output;
    char buffer[4096];
    for (;;)
    {
        const auto got = ::read(started.output, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        output.append(buffer, static_cast<size_t>(got));
    }
    ::close(started.output);
    int status = 0;
    ::waitpid(started.pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.output = juce::String::fromUTF8(output.data(), static_cast<int>(output.size()));
    return run;
}

ToolRun launch(const std::vector<std::string>& args, const Launch& how = {})
{
    return finish(start(args, how));
}

std::unique_ptr<juce::AudioFormatReader> openWav(const juce::File& file)
{
    juce::WavAudioFormat wav;
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return nullptr;
    return std::unique_ptr<juce::AudioFormatReader>(wav.createReaderFor(stream.release(), true));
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
            auto* parameter = zv::test::guarded(processor).valueTreeState.getParameter(identifier);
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

// A WAV file as bytes, every header field as given: the data chunk may claim more than it holds.
juce::MemoryBlock wavBytes(juce::uint16 format, juce::uint16 channels, juce::uint32 rate, juce::uint16 bits,
                           juce::uint32 claimedDataBytes, size_t dataBytes)
{
    juce::MemoryOutputStream out;
    const auto bytesPerFrame = static_cast<juce::uint16>(channels * ((bits + 7) / 8));
    out.write("RIFF", 4);
    out.writeInt(static_cast<int>(36 + dataBytes));
    out.write("WAVEfmt ", 8);
    out.writeInt(16);
    out.writeShort(static_cast<short>(format));
    out.writeShort(static_cast<short>(channels));
    out.writeInt(static_cast<int>(rate));
    out.writeInt(static_cast<int>(rate * bytesPerFrame));
    out.writeShort(static_cast<short>(bytesPerFrame));
    out.writeShort(static_cast<short>(bits));
    out.write("data", 4);
    out.writeInt(static_cast<int>(claimedDataBytes));
    for (size_t i = 0; i < dataBytes; ++i)
        out.writeByte(static_cast<char>(i * 37));
    return out.getMemoryBlock();
}

// A WAVE_FORMAT_EXTENSIBLE header of PCM with a channel mask that need not match the count.
juce::MemoryBlock extensibleWavBytes(juce::uint16 channels, juce::uint32 channelMask, size_t dataBytes)
{
    juce::MemoryOutputStream out;
    const auto bytesPerFrame = static_cast<juce::uint16>(channels * 2);
    out.write("RIFF", 4);
    out.writeInt(static_cast<int>(60 + dataBytes));
    out.write("WAVEfmt ", 8);
    out.writeInt(40);
    out.writeShort(static_cast<short>(0xfffe));
    out.writeShort(static_cast<short>(channels));
    out.writeInt(48000);
    out.writeInt(48000 * bytesPerFrame);
    out.writeShort(static_cast<short>(bytesPerFrame));
    out.writeShort(16);
    out.writeShort(22);
    out.writeShort(16);
    out.writeInt(static_cast<int>(channelMask));
    const juce::uint8 pcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71};
    out.write(pcm, sizeof pcm);
    out.write("data", 4);
    out.writeInt(static_cast<int>(dataBytes));
    for (size_t i = 0; i < dataBytes; ++i)
        out.writeByte(static_cast<char>(i * 37));
    return out.getMemoryBlock();
}

// A file of any format JUCE writes, with a quiet sine in every channel.
juce::MemoryBlock encoded(juce::AudioFormat& format, double rate, int channels, int samples, int bits)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(c, i, 0.25f * std::sin(0.02f * float(i) * float(c + 1)));
    juce::MemoryBlock bytes;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(
            new juce::MemoryOutputStream(bytes, false), rate, unsigned(channels), bits, {}, 0));
        EXPECT_NE(writer, nullptr) << format.getFormatName() << " " << bits;
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer(buffer, 0, samples);
    }
    return bytes;
}

// A 16-bit WAV with a chunk `id` that claims `claimed` bytes and holds `held`, before its data.
juce::MemoryBlock wavWithChunk(const char* id, juce::uint32 claimed, size_t held)
{
    juce::WavAudioFormat wav;
    const juce::MemoryBlock plain = encoded(wav, 48000, 2, 2000, 16);
    juce::MemoryOutputStream out;
    out.write(plain.getData(), 12); // RIFF, its length, WAVE
    out.write(id, 4);
    out.writeInt(int(claimed));
    for (size_t i = 0; i < held; ++i)
        out.writeByte(1);
    out.write(static_cast<const char*>(plain.getData()) + 12, plain.getSize() - 12);
    juce::MemoryBlock bytes = out.getMemoryBlock();
    const auto riff = juce::ByteOrder::swapIfBigEndian(juce::uint32(bytes.getSize() - 8));
    bytes.copyFrom(&riff, 4, 4);
    return bytes;
}

// A two-channel AIFF with one more chunk `id` after its sound data, holding `body` and claiming
// its length unless `claimed` says otherwise, the FORM length grown to hold it.
juce::MemoryBlock aiffWithChunk(const char* id, const std::string& body, juce::int64 claimed = -1)
{
    juce::AiffAudioFormat aiff;
    juce::MemoryBlock bytes = encoded(aiff, 48000, 2, 2000, 16);
    juce::MemoryOutputStream chunk;
    chunk.write(id, 4);
    chunk.writeIntBigEndian(int(claimed >= 0 ? claimed : juce::int64(body.size())));
    chunk.write(body.data(), body.size());
    if (body.size() % 2 != 0)
        chunk.writeByte(0);
    bytes.append(chunk.getData(), chunk.getDataSize());
    const auto form = juce::ByteOrder::swapIfLittleEndian(juce::uint32(bytes.getSize() - 8));
    bytes.copyFrom(&form, 4, 4);
    return bytes;
}

// An AIFF with an Apple category chunk whose records (after its four leading bytes) are `records`.
juce::MemoryBlock aiffWithCategories(const std::string& records)
{
    return aiffWithChunk("cate", std::string(4, '\0') + records);
}

// The bytes with a big-endian 32-bit `value` written `at` bytes after the first `id`.
juce::MemoryBlock withBigEndianAfter(juce::MemoryBlock bytes, const char* id, size_t at, juce::int32 value)
{
    const auto* data = static_cast<const char*>(bytes.getData());
    const auto found = static_cast<size_t>(std::search(data, data + bytes.getSize(), id, id + 4) - data);
    EXPECT_LT(found + at + 4, bytes.getSize()) << id;
    const auto big = juce::ByteOrder::swapIfLittleEndian(juce::uint32(value));
    bytes.copyFrom(&big, int(found + at), 4);
    return bytes;
}

// A stereo 16-bit WAV followed by a second format chunk of eight channels and 64 KB of other bytes.
juce::MemoryBlock wavWithFormatAfterItsData()
{
    juce::WavAudioFormat wav;
    juce::MemoryBlock bytes = encoded(wav, 48000, 2, 2000, 16);
    juce::MemoryOutputStream more;
    more.write("fmt ", 4);
    more.writeInt(16);
    more.writeShort(1);
    more.writeShort(8);
    more.writeInt(48000);
    more.writeInt(48000 * 16);
    more.writeShort(16);
    more.writeShort(16);
    more.write("JUNK", 4);
    more.writeInt(65536);
    more.writeRepeatedByte(0x55, 65536);
    bytes.append(more.getData(), more.getDataSize());
    const auto riff = juce::ByteOrder::swapIfBigEndian(juce::uint32(bytes.getSize() - 8));
    bytes.copyFrom(&riff, 4, 4);
    return bytes;
}

// A 16-bit FLAC whose header (STREAMINFO) gives another sample size than its frames do.
juce::MemoryBlock flacWithHeaderBits(int bits)
{
    juce::FlacAudioFormat flac;
    juce::MemoryBlock bytes = encoded(flac, 48000, 2, 20000, 16);
    // The sample size less one: the last bit of byte 20 and the high half of byte 21.
    auto* data = static_cast<juce::uint8*>(bytes.getData());
    data[20] = juce::uint8((data[20] & 0xfe) | ((bits - 1) >> 4));
    data[21] = juce::uint8((data[21] & 0x0f) | (((bits - 1) & 0xf) << 4));
    return bytes;
}

// A stereo Ogg Vorbis file with one bit of one codebook's code lengths cleared, its page mended:
// libvorbis cannot build that codebook (found by the audio fuzz target).
juce::MemoryBlock oggWithAnUnbuildableCodebook()
{
    juce::OggVorbisAudioFormat ogg;
    const auto plain = encoded(ogg, 48000, 2, 20000, 16);
    const auto* data = static_cast<const std::uint8_t*>(plain.getData());
    std::vector<std::uint8_t> bytes(data, data + plain.getSize());
    const char setupHeader[] = "\x05vorbis";
    const auto setup = static_cast<size_t>(std::search(bytes.begin(), bytes.end(), setupHeader, setupHeader + 7) - bytes.begin());
    const size_t length = setup + 2269; // a code length of the stereo encoder's setup
    EXPECT_LT(length, bytes.size());
    EXPECT_EQ(bytes[length], 0x47);
    bytes[length] &= 0xfd;
    zv::test::rewriteOggPages(bytes);
    return {bytes.data(), bytes.size()};
}

// Ogg Vorbis streams one after the other: one chained file of their links.
juce::MemoryBlock oggChain(std::initializer_list<std::pair<double, int>> links)
{
    juce::OggVorbisAudioFormat ogg;
    juce::MemoryBlock chain;
    for (const auto& [rate, channels] : links)
    {
        const auto link = encoded(ogg, rate, channels, 20000, 16);
        chain.append(link.getData(), link.getSize());
    }
    return chain;
}

// Any file the renderer reads, decoded as it decodes it.
juce::AudioBuffer<float> samplesOf(const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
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

// A bass note with a missing fundamental in every channel, what the subs are made from, and a
// quiet tone of its own in each, so that a channel is known wherever it comes out.
juce::AudioBuffer<float> bassInEveryChannel(int channels, int samples)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
        {
            const double t = i / 48000.0;
            double v =
                0.05 * std::sin(2.0 * juce::MathConstants<double>::pi * (1000.0 + 150.0 * c) * t);
            for (int k = 2; k <= 5; ++k)
                v += 0.3 / k * std::sin(2.0 * juce::MathConstants<double>::pi * 55.0 * k * t);
            buffer.setSample(c, i, static_cast<float>(v));
        }
    return buffer;
}

// 16-bit PCM at 48 kHz, as WAVE_FORMAT_EXTENSIBLE with the channel mask when there is one, as a
// plain PCM header (which has none) otherwise.
juce::MemoryBlock pcmWav(const juce::AudioBuffer<float>& buffer,
                         std::optional<juce::uint32> channelMask)
{
    const int channels = buffer.getNumChannels();
    const int frames = buffer.getNumSamples();
    const auto dataBytes = static_cast<int>(2 * channels * frames);
    const int formatBytes = channelMask ? 40 : 16;
    juce::MemoryOutputStream out;
    out.write("RIFF", 4);
    out.writeInt(4 + 8 + formatBytes + 8 + dataBytes);
    out.write("WAVEfmt ", 8);
    out.writeInt(formatBytes);
    out.writeShort(static_cast<short>(channelMask ? 0xfffe : 1));
    out.writeShort(static_cast<short>(channels));
    out.writeInt(48000);
    out.writeInt(48000 * 2 * channels);
    out.writeShort(static_cast<short>(2 * channels));
    out.writeShort(16);
    if (channelMask)
    {
        out.writeShort(22);
        out.writeShort(16);
        out.writeInt(static_cast<int>(*channelMask));
        const juce::uint8 pcm[16] = {1,    0, 0, 0,    0, 0,    0x10, 0,
                                     0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71};
        out.write(pcm, sizeof pcm);
    }
    out.write("data", 4);
    out.writeInt(dataBytes);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out.writeShort(static_cast<short>(juce::roundToInt(buffer.getSample(c, i) * 32767.0f)));
    return out.getMemoryBlock();
}

// The buffer's channels in that order, in any format JUCE writes.
juce::MemoryBlock encodedFrom(juce::AudioFormat& format, const juce::AudioBuffer<float>& buffer)
{
    juce::MemoryBlock bytes;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(new juce::MemoryOutputStream(bytes, false), 48000,
                               unsigned(buffer.getNumChannels()), 16, {}, 0));
    EXPECT_NE(writer, nullptr) << format.getFormatName();
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
    writer.reset();
    return bytes;
}

// An Ogg Vorbis file of the buffer. libvorbisenc 1.3.7 leaks a block of its set-up when it encodes
// more than two channels; the renderer only decodes, so that leak is not counted.
juce::MemoryBlock oggFrom(const juce::AudioBuffer<float>& buffer)
{
#if defined(__SANITIZE_ADDRESS__)
    const __lsan::ScopedDisabler encoderLeaks;
#endif
    juce::OggVorbisAudioFormat ogg;
    return encodedFrom(ogg, buffer);
}

// A FLAC stream with a Vorbis comment block holding `comment` right after its header.
juce::MemoryBlock withFlacComment(const juce::MemoryBlock& flac, const std::string& comment)
{
    const auto* data = static_cast<const juce::uint8*>(flac.getData());
    const size_t afterHeader = 4 + 4 + 34; // "fLaC", then STREAMINFO's block header and body
    const bool headerWasLast = (data[4] & 0x80) != 0;
    juce::MemoryOutputStream body;
    body.writeInt(0); // no vendor text
    body.writeInt(1);
    body.writeInt(static_cast<int>(comment.size()));
    body.write(comment.data(), comment.size());
    juce::MemoryOutputStream out;
    out.write(data, 4);
    out.writeByte(static_cast<char>(data[4] & 0x7f));
    out.write(data + 5, afterHeader - 5);
    out.writeByte(static_cast<char>((headerWasLast ? 0x80 : 0) | 4));
    const auto length = static_cast<juce::uint32>(body.getDataSize());
    for (const int shift : {16, 8, 0})
        out.writeByte(static_cast<char>((length >> shift) & 0xff));
    out.write(body.getData(), body.getDataSize());
    out.write(data + afterHeader, flac.getSize() - afterHeader);
    return out.getMemoryBlock();
}

// The speakers a channel mask names, as the renderer's summary lists them.
juce::String speakersOf(juce::uint32 mask)
{
    const char* const names[] = {"FL", "FR", "FC", "LFE", "BL",  "BR",  "FLC", "FRC", "BC",
                                 "SL", "SR", "TC", "TFL", "TFC", "TFR", "TBL", "TBC", "TBR"};
    juce::StringArray speakers;
    for (int bit = 0; bit < 18; ++bit)
        if ((mask >> bit) & 1u)
            speakers.add(names[bit]);
    return speakers.joinIntoString(" ");
}

float rmsOfDifference(const juce::AudioBuffer<float>& a, int channelOfA,
                      const juce::AudioBuffer<float>& b, int channelOfB)
{
    double squares = 0.0;
    for (int i = 0; i < a.getNumSamples(); ++i)
        squares += std::pow(double(a.getSample(channelOfA, i)) - b.getSample(channelOfB, i), 2.0);
    return static_cast<float>(std::sqrt(squares / a.getNumSamples()));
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
            // The subs are in the third channel: its channel mask says FL FR LFE.
            EXPECT_EQ(reader->metadataValues["ChannelMask"], "11");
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

// The subs go into the channel the file names its LFE: by a WAV file's channel mask, a FLAC file's
// mask tag, or the order its format fixes for the count (Ogg Vorbis has the LFE last). A file of
// more than two channels without one is refused. The layout used to follow the count alone: a
// quad file got the subs in its rear right channel.
TEST_F(RenderTool, PutsTheSubsIntoTheChannelTheFileNamesItsLFE)
{
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    const auto six = bassInEveryChannel(6, 48000);
    const auto three = bassInEveryChannel(3, 48000);
    const std::string maskTag = "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=";
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        int lfe;                 // the output channel with the subs; -1: refused
        const char* named;       // what the refusal says the file has
        juce::uint32 outputMask; // of the rendered file
        std::vector<int> from;   // the input channel of each output channel, when not the same
    } cases[] = {
        {"5.1.wav", pcmWav(six, 0x3f), 3, "", 0x3f, {}},
        {"5.1 side.wav", pcmWav(six, 0x60f), 3, "", 0x60f, {}},
        {"2.1.wav", pcmWav(three, 0xb), 2, "", 0xb, {}},
        {"4.1 without centre.wav", pcmWav(bassInEveryChannel(5, 48000), 0x3b), 2, "", 0x3b, {}},
        {"7.1.4.wav", pcmWav(bassInEveryChannel(12, 48000), 0x2d63f), 3, "", 0x2d63f, {}},
        {"5.1 without a mask.wav", pcmWav(six, std::nullopt), 3, "", 0x3f, {}},
        {"5.1.flac", encodedFrom(flac, six), 3, "", 0x3f, {}},
        {"2.1.flac", withFlacComment(encodedFrom(flac, three), maskTag + "0x000B"), 2, "", 0xb, {}},
        {"5.1.ogg", oggFrom(six), 3, "", 0x3f, {0, 2, 1, 5, 3, 4}},
        {"quad.wav",
         pcmWav(bassInEveryChannel(4, 48000), 0x33),
         -1,
         "FL FR BL BR (its WAV channel mask 0x33)",
         0,
         {}},
        {"three without a mask.wav",
         pcmWav(three, std::nullopt),
         -1,
         "FL FR FC (the standard order",
         0,
         {}},
        {"no speakers.wav", pcmWav(six, 0), -1, "6 channels without speaker positions", 0, {}},
        // AIFF's own surround orders are not the WAV ones, and its layout chunk is not read.
        {"5.1.aiff",
         encodedFrom(aiff, six),
         -1,
         "6 channels without speaker positions (AIFF states none",
         0,
         {}},
        {"mask of six for eight.wav",
         pcmWav(bassInEveryChannel(8, 48000), 0x3f),
         -1,
         "8 channels without speaker positions (its WAV channel mask 0x3F",
         0,
         {}},
        {"quad.flac",
         encodedFrom(flac, bassInEveryChannel(4, 48000)),
         -1,
         "FL FR BL BR (the standard order",
         0,
         {}},
        {"6.0.flac",
         withFlacComment(encodedFrom(flac, six), maskTag + "0x0137"),
         -1,
         "FL FR FC BL BR BC (its WAVEFORMATEXTENSIBLE_CHANNEL_MASK tag 0x137)",
         0,
         {}},
    };
    const juce::File out = folder.getChildFile("out.wav");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const juce::File in = folder.getChildFile(c.name);
        ASSERT_TRUE(in.replaceWithData(c.bytes.getData(), c.bytes.getSize()));
        const ToolRun run =
            render({in.getFullPathName(), out.getFullPathName(), "--param", "sub_gain_dB_A=0",
                    "--param", "sub_gain_dB_B=0", "--param", "sub_gain_dB_C=0"});
        if (c.lfe < 0)
        {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(run.output.contains("no LFE channel for the subs")) << run.output;
            EXPECT_TRUE(run.output.contains(c.named)) << run.output;
            EXPECT_EQ(run.output.trim().indexOfChar('\n'), -1) << "one line: " << run.output;
            EXPECT_FALSE(out.exists());
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(run.output.contains(" channels (" + speakersOf(c.outputMask) + "),"))
            << run.output;
        const auto input = samplesOf(in);
        const auto output = samplesOf(out);
        ASSERT_EQ(output.getNumChannels(), input.getNumChannels());
        ASSERT_EQ(output.getNumSamples(), input.getNumSamples());
        EXPECT_EQ(openWav(out)->metadataValues["ChannelMask"].getLargeIntValue(), c.outputMask);
        // Every other channel is the original, in the output's (WAV) order.
        for (int k = 0; k < output.getNumChannels(); ++k)
        {
            const int source = c.from.empty() ? k : c.from[static_cast<size_t>(k)];
            const float difference = rmsOfDifference(output, k, input, source);
            if (k == c.lfe)
                EXPECT_GT(difference, 0.01f) << "no subs in output channel " << k;
            else
                EXPECT_LT(difference, 1.0e-4f)
                    << "output channel " << k << " is not input channel " << source;
        }
        ASSERT_TRUE(out.deleteFile());
    }
}

TEST_F(RenderTool, BadInputGivesOneLineErrorAndNoOutputFile)
{
    const juce::File notAudio = folder.getChildFile("text.wav");
    ASSERT_TRUE(notAudio.replaceWithText("this is not audio"));
    const juce::String slowFile = writeWav("slow.wav", 22050, 1, 5000).getFullPathName();
    // A rate the rule allows but no device runs at: its frames alone would take gigabytes.
    const juce::File fastFile = folder.getChildFile("fast.wav");
    const auto fast = wavBytes(1, 1, 48000u << 12, 16, 2000, 2000);
    ASSERT_TRUE(fastFile.replaceWithData(fast.getData(), fast.getSize()));
    const juce::String out = folder.getChildFile("out.wav").getFullPathName();

    const struct
    {
        juce::StringArray args;
        const char* message;
    } cases[] = {
        {{folder.getChildFile("missing.wav").getFullPathName(), out}, "no such file"},
        {{notAudio.getFullPathName(), out}, "unreadable or unsupported audio file"},
        {{slowFile, out}, "unsupported sample rate 22050 Hz"},
        {{fastFile.getFullPathName(), out}, "unsupported sample rate 196608000 Hz"},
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
                                "--param", "sat_drive=30.4",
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

    // The LFE level has no unit in the host's list, but it is a level in dB like the others.
    EXPECT_TRUE(
        render({"gen:sine", out.getFullPathName(), "--seconds", "0.2", "--param", "lfe_gain_dB=-6"})
            .output.contains("parameters: lfe_gain_dB=-6.0 dB\n"));
}

// The identifiers of the parameter list, in its order.
juce::StringArray listedIdentifiers(const juce::String& list)
{
    juce::StringArray identifiers;
    for (const auto& line : juce::StringArray::fromLines(list))
        if (line.startsWith("  "))
            identifiers.add(line.trim().upToFirstOccurrenceOf(" ", false, false));
    return identifiers;
}

TEST_F(RenderTool, ListsEveryParameterOnceColumnByColumnWithItsUnit)
{
    const ToolRun list = render({"--list-params"});
    ASSERT_EQ(list.exitCode, 0) << list.output;
    const auto identifiers = listedIdentifiers(list.output);
    ASSERT_EQ(identifiers.size(), zv::xq::corvane::v1::numParameters) << list.output;
    for (const auto& definition : zv::xq::corvane::v1::parameterDefinitions())
        EXPECT_TRUE(identifiers.contains(definition.identifier)) << definition.identifier;

    const auto rowOf = [&](const char* identifier)
    {
        for (const auto& line : juce::StringArray::fromLines(list.output))
            if (line.trim().startsWith(juce::String(identifier) + " "))
                return line;
        return juce::String();
    };
    EXPECT_TRUE(rowOf("sub_bodyB").contains("THUMP DECAY")) << list.output;
    EXPECT_TRUE(rowOf("sub_gain_dB_A").contains("-100.0 to 12.0 dB, default -100.0 dB"))
        << list.output;
    EXPECT_TRUE(rowOf("lfe_gain_dB").contains("-100.0 to 12.0 dB, default 0.0 dB")) << list.output;
    EXPECT_TRUE(rowOf("sat_lowpass").contains("100 to 1000 Hz, default 300 Hz, continuous"))
        << list.output;
    EXPECT_TRUE(rowOf("lfe_gain_pre_post_switch").contains("0 (PRE) or 1 (POST), default 1"))
        << list.output;
    EXPECT_FALSE(rowOf("sub_mute_A").contains("continuous")) << list.output;
    EXPECT_TRUE(list.output.contains("0 plays, any value above 0 mutes")) << list.output;
}

// As the list says: a mute is on for any value above 0, not only at 1.
TEST_F(RenderTool, AnyMuteValueAboveZeroMutes)
{
    const auto renderWithMute = [&](const char* mute)
    {
        const juce::File out = folder.getChildFile(juce::String("mute-") + mute + ".wav");
        const ToolRun run =
            render({"gen:bassline", out.getFullPathName(), "--seconds", "1", "--param",
                    "sub_gain_dB_A=0", "--param", juce::String("sub_mute_A=") + mute});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return samplesOf(out);
    };
    const auto muted = renderWithMute("1");
    EXPECT_TRUE(sameSamples(renderWithMute("0.01"), muted));
    EXPECT_TRUE(sameSamples(renderWithMute("0.5"), muted));
    EXPECT_FALSE(sameSamples(renderWithMute("0"), muted));
}

// What the README and the manual show of the renderer is the program's own: the manual takes the
// help text and the parameter list's order at build time, the README holds a copy.
TEST(RenderToolDocuments, TheReadmeShowsTheHelpTextAsTheProgramPrintsIt)
{
    const ToolRun help = render({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    const auto readme = juce::File(CORVANE_SOURCE_DIR).getChildFile("README.md").loadFileAsString();
    const auto start = readme.indexOf("```\nusage: corvane-render");
    ASSERT_GE(start, 0) << "the README shows no help text";
    const auto copy = readme.substring(start + 4, readme.indexOf(start + 4, "```"));
    EXPECT_EQ(copy, help.output) << "update the README's copy of corvane-render --help";
}

TEST(RenderToolDocuments, TheManualsParameterTableFollowsTheParameterList)
{
    const auto listed = listedIdentifiers(render({"--list-params"}).output);
    const auto manual =
        juce::File(CORVANE_SOURCE_DIR).getChildFile("docs/manual.md").loadFileAsString();
    const auto table = manual.fromFirstOccurrenceOf("| identifier |", false, false)
                           .upToFirstOccurrenceOf("\n\n", false, false);
    ASSERT_TRUE(table.isNotEmpty()) << "no parameter table in the manual";

    // The table gives the channel weights as one row, from the first to the last.
    juce::StringArray inTable, inList;
    for (auto rest = table; rest.contains("`");)
    {
        inTable.add(
            rest.fromFirstOccurrenceOf("`", false, false).upToFirstOccurrenceOf("`", false, false));
        rest =
            rest.fromFirstOccurrenceOf("`", false, false).fromFirstOccurrenceOf("`", false, false);
    }
    for (const auto& identifier : listed)
        if (!identifier.startsWith("LFE_mix_") || identifier == "LFE_mix_1" ||
            identifier == "LFE_mix_16")
            inList.add(identifier);
    EXPECT_EQ(inTable.joinIntoString(" "), inList.joinIntoString(" "));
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

    // A preset whose name is not UTF-8 is read like any other (it used to be "no such preset").
    const std::string latin1 = folder.getFullPathName().toStdString() + "/Deep Bass \xe9.zvp";
    ASSERT_EQ(::link(preset.getFullPathName().toRawUTF8(), latin1.c_str()), 0);
    const juce::File withLatin1 = folder.getChildFile("latin1.wav");
    const ToolRun latin = launch({"gen:bassline", withLatin1.getFullPathName().toStdString(), "--seconds", "0.5",
                                  "--preset", latin1});
    ASSERT_EQ(latin.exitCode, 0) << latin.output;
    EXPECT_TRUE(sameSamples(samplesOf(withPreset), samplesOf(withLatin1)));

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
    // A value stored as text that JUCE's reader takes for NaN: every sample used to be NaN.
    const juce::File nanText = folder.getChildFile("nan.zvp");
    {
        const juce::File good = writePreset("good for nan.zvp", {{"sat_drive", 30.0f}});
        juce::FileInputStream in(good);
        auto tree = juce::ValueTree::readFromStream(in);
        tree.getChildWithProperty("id", "sat_lowpass").setProperty("value", "nan", nullptr);
        juce::FileOutputStream stream(nanText);
        ASSERT_TRUE(stream.openedOk());
        tree.writeToStream(stream);
    }
    const juce::String out = folder.getChildFile("out.wav").getFullPathName();

    const struct
    {
        juce::String preset;
        const char* message;
        int exitCode;
    } cases[] = {
        {nanText.getFullPathName(), "not a Corvane preset", 1},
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

    // Nor is the preset ever the output, by any path or hard link (it used to become audio).
    const juce::File kept = writePreset("kept.zvp", {{"sat_drive", 30.0f}});
    const juce::File keptLink = folder.getChildFile("kept link.wav");
    ASSERT_EQ(::link(kept.getFullPathName().toRawUTF8(), keptLink.getFullPathName().toRawUTF8()), 0);
    juce::MemoryBlock keptBefore, keptAfter;
    ASSERT_TRUE(kept.loadFileAsData(keptBefore));
    for (const auto& target : {kept, keptLink})
    {
        const ToolRun run = render({"gen:sine", target.getFullPathName(), "--seconds", "0.1", "--preset",
                                    kept.getFullPathName()});
        EXPECT_EQ(run.exitCode, 1) << target.getFullPathName();
        EXPECT_TRUE(run.output.contains("the output is the preset file")) << run.output;
    }
    ASSERT_TRUE(kept.loadFileAsData(keptAfter));
    EXPECT_EQ(keptAfter, keptBefore);
}

TEST_F(RenderTool, WritesOnlyARegularFileOrANewNameAndNeverOverTheInput)
{
    const juce::File in = writeWav("in.wav", 48000, 1, 4800);
    const juce::File fifo = folder.getChildFile("fifo.wav");
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const juce::File emptyFolder = folder.getChildFile("empty");
    ASSERT_TRUE(emptyFolder.createDirectory());
    const juce::File hardLink = folder.getChildFile("link.wav");
    ASSERT_EQ(::link(in.getFullPathName().toRawUTF8(), hardLink.getFullPathName().toRawUTF8()), 0);
    // A device node of its own, where the test may make one: never the system's.
    const juce::File device = folder.getChildFile("null.wav");
    const bool haveDevice =
        ::mknod(device.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    const struct
    {
        juce::String output;
        const char* message;
    } cases[] = {
        {fifo.getFullPathName(), "is not a regular file"},
        {emptyFolder.getFullPathName(), "the output is a folder"},
        {emptyFolder.getFullPathName() + "/", "must name a file, not a folder"},
        {folder.getChildFile("newdir").getFullPathName() + "/", "must name a file, not a folder"},
        {in.getFullPathName(), "the output is the input file"},
        {folder.getFullPathName() + "/./in.wav", "the output is the input file"},
        {hardLink.getFullPathName(), "the output is the input file"},
        {haveDevice ? device.getFullPathName() : fifo.getFullPathName(), "is not a regular file"},
    };
    const auto inputBefore = in.loadFileAsString();
    for (const auto& c : cases)
    {
        const ToolRun run = render({in.getFullPathName(), c.output});
        EXPECT_EQ(run.exitCode, 1) << c.output;
        EXPECT_TRUE(run.output.contains(c.message)) << c.output << ": " << run.output;
        EXPECT_EQ(run.output.trim().indexOfChar('\n'), -1) << "one line: " << run.output;
    }
    struct stat status = {};
    ASSERT_EQ(::stat(fifo.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    if (haveDevice)
    {
        ASSERT_EQ(::stat(device.getFullPathName().toRawUTF8(), &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode));
    }
    EXPECT_TRUE(emptyFolder.isDirectory());
    EXPECT_FALSE(folder.getChildFile("newdir").exists());
    EXPECT_EQ(in.loadFileAsString(), inputBefore);
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, ".*").size(), 0);

    // An existing regular file is replaced.
    const juce::File old = folder.getChildFile("old.wav");
    ASSERT_TRUE(old.replaceWithText("old"));
    ASSERT_EQ(render({in.getFullPathName(), old.getFullPathName()}).exitCode, 0);
    EXPECT_EQ(samplesOf(old).getNumSamples(), 4800);

    // Any name the folder takes, up to 255 bytes: the temporary file's name does not grow with it.
    for (const int bytes : {243, 255})
    {
        const juce::File named = folder.getChildFile(juce::String::repeatedString("n", bytes - 4) + ".wav");
        const ToolRun run = render({in.getFullPathName(), named.getFullPathName()});
        EXPECT_EQ(run.exitCode, 0) << bytes << ": " << run.output;
        EXPECT_EQ(samplesOf(named).getNumSamples(), 4800) << bytes;
    }
}

TEST_F(RenderTool, ResolvesPathsAsTheSystemDoesAfterASymbolicLink)
{
    // w/linkdir leads to x/deep/dir, so "linkdir/.." is x/deep for the system and the shell.
    const juce::File deep = folder.getChildFile("x/deep");
    const juce::File work = folder.getChildFile("w");
    ASSERT_TRUE(deep.getChildFile("dir").createDirectory());
    ASSERT_TRUE(work.createDirectory());
    ASSERT_EQ(::symlink(deep.getChildFile("dir").getFullPathName().toRawUTF8(),
                        work.getChildFile("linkdir").getFullPathName().toRawUTF8()),
              0);
    writeWav("w/in.wav", 48000, 1, 1000);
    writeWav("x/deep/in.wav", 48000, 1, 2000);
    writePreset("x/deep/drive.zvp", {{"sat_drive", 30.0f}});
    ASSERT_TRUE(work.getChildFile("mix.wav").replaceWithText("old"));

    // The input, the output and the preset: each used to be taken from w (the output replaced).
    const ToolRun run = launch({"linkdir/../in.wav", "linkdir/../mix.wav", "--preset", "linkdir/../drive.zvp"},
                               {work.getFullPathName().toStdString(), RLIM_INFINITY, {}});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.output.contains("parameters: sat_drive=30\n")) << run.output;
    EXPECT_EQ(samplesOf(deep.getChildFile("mix.wav")).getNumSamples(), 2000);
    EXPECT_EQ(work.getChildFile("mix.wav").loadFileAsString(), "old");
}

TEST_F(RenderTool, AWriteSyncOrCloseThatFailsFailsTheRenderAndKeepsTheOldOutput)
{
    const juce::File out = folder.getChildFile("out.wav");
    // 2.74 s of stereo float: 1 052 264 bytes with the header.
    const std::vector<std::string> args{"gen:sine", out.getFullPathName().toStdString(), "--seconds", "2.74"};
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    // The sanitizer's runtime would otherwise refuse to start after a preloaded library.
    const std::string asan = std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? std::string(sanitizer) + ":" : "")
                             + "verify_asan_link_order=0";
    const auto failing = [&](const char* call) {
        return Launch{{}, RLIM_INFINITY, {"LD_PRELOAD=" CORVANE_FAILING_FILE_CALLS, std::string("CORVANE_FAIL_CALL=") + call, asan}};
    };
    const struct
    {
        Launch how;
        const char* message;
    } cases[] = {
        // A file-size limit fails every write from that size on: the first, one in the middle, and
        // the last flush alone (a full disk there used to leave a short file and exit 0).
        {{{}, 0, {}}, "failed: File too large"},
        {{{}, 500000, {}}, "failed: File too large"},
        {{{}, 1052263, {}}, "failed: File too large"},
        {failing("fsync"), "failed: Input/output error"},
        {failing("close"), "failed: Input/output error"},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(out.replaceWithText("old"));
        const ToolRun run = launch(args, c.how);
        EXPECT_EQ(run.exitCode, 1) << c.message << ", limit " << c.how.fileSizeLimit;
        EXPECT_TRUE(run.output.contains(c.message)) << run.output;
        EXPECT_EQ(run.output.trim().indexOfChar('\n'), -1) << "one line: " << run.output;
        EXPECT_EQ(out.loadFileAsString(), "old");
        EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, ".*").size(), 0);
    }
    // Nothing failing, the same render replaces the old file.
    ASSERT_EQ(launch(args).exitCode, 0);
    EXPECT_EQ(samplesOf(out).getNumSamples(), 131520);
}

TEST_F(RenderTool, AFullDiskFailsTheRenderAndLeavesNothing)
{
    const juce::File disk = folder.getChildFile("disk");
    ASSERT_TRUE(disk.createDirectory());
    // A real file system of 1 MiB, where this process may mount one (as root, as in CI).
    if (::mount("tmpfs", disk.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a file system here: " << std::strerror(errno);
    const struct Unmount
    {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk.getFullPathName().toStdString()};

    // 1 052 264 bytes: it used to exit 0 with the file cut at 1 048 576 and its header unwritten.
    const juce::File out = disk.getChildFile("o.wav");
    const ToolRun full = render({"gen:sine", out.getFullPathName(), "--seconds", "2.74"});
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_TRUE(full.output.contains("failed: No space left on device")) << full.output;
    EXPECT_EQ(disk.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    // What fits is written.
    ASSERT_EQ(render({"gen:sine", out.getFullPathName(), "--seconds", "2.7"}).exitCode, 0);
    EXPECT_EQ(samplesOf(out).getNumSamples(), 129600);
}

TEST_F(RenderTool, AnInterruptedRenderRemovesItsTemporaryFileAndKeepsTheOldOutput)
{
    const juce::File out = folder.getChildFile("out.wav");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    {
        ASSERT_TRUE(out.replaceWithText("old"));
        const Started started = start({"gen:bassline", out.getFullPathName().toStdString(), "--seconds", "3600"});
        // Stopped once its temporary file holds part of the render.
        for (int wait = 0; wait < 1000; ++wait)
        {
            const auto hidden = folder.findChildFiles(juce::File::findFiles, false, ".*");
            if (!hidden.isEmpty() && hidden.getFirst().getSize() > 0)
                break;
            juce::Thread::sleep(10);
        }
        ::kill(started.pid, signal);
        const ToolRun run = finish(started);
        EXPECT_EQ(run.exitCode, 128 + signal) << run.output;
        EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, ".*").size(), 0) << "signal " << signal;
        EXPECT_EQ(out.loadFileAsString(), "old");
    }
}

TEST_F(RenderTool, ReadsOnlyRegularFiles)
{
    const juce::File fifo = folder.getChildFile("fifo.wav");
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const juce::String out = folder.getChildFile("out.wav").getFullPathName();
    const struct
    {
        juce::String input;
        const char* message;
    } cases[] = {
        {fifo.getFullPathName(), "not a regular file"}, // used to wait for a writer for ever
        {folder.getFullPathName(), "is a folder"},
        {folder.getChildFile("missing.wav").getFullPathName(), "no such file"},
    };
    for (const auto& c : cases)
    {
        const ToolRun run = render({c.input, out});
        EXPECT_EQ(run.exitCode, 1) << c.input;
        EXPECT_TRUE(run.output.contains(c.message)) << run.output;
        EXPECT_FALSE(juce::File(out).exists());
    }
}

TEST_F(RenderTool, AFileThatEndsBeforeItsHeadersLengthIsTruncatedNotSilence)
{
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::MemoryBlock longAiff = encoded(aiff, 48000, 1, 2000, 16);
    // COMM: id, size, channels (2 bytes), then the frame count, big-endian.
    const auto* aiffBytes = static_cast<const char*>(longAiff.getData());
    const auto comm = static_cast<size_t>(
        std::search(aiffBytes, aiffBytes + longAiff.getSize(), "COMM", "COMM" + 4) - aiffBytes);
    ASSERT_LT(comm, longAiff.getSize());
    const juce::uint32 fiftyMillion = juce::ByteOrder::swapIfLittleEndian(juce::uint32{50000000});
    std::memcpy(static_cast<char*>(longAiff.getData()) + comm + 10, &fiftyMillion, 4);

    // STREAMINFO's total: its low 32 bits are bytes 22 to 25 (the reader takes no more).
    juce::MemoryBlock longFlac = encoded(flac, 48000, 2, 20000, 16);
    const juce::uint32 sixHours = juce::ByteOrder::swapIfLittleEndian(juce::uint32{6 * 3600 * 48000});
    std::memcpy(static_cast<char*>(longFlac.getData()) + 22, &sixHours, 4);

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
    } cases[] = {
        {"header only.wav", wavBytes(1, 2, 48000, 16, 96000, 0)},
        {"claims twice.wav", wavBytes(1, 2, 48000, 16, 2 * 40000, 40000)},
        {"half a frame short.wav", wavBytes(1, 2, 48000, 24, 6 * 1000, 6 * 1000 - 3)},
        // Within one latency of 2^31 frames: counted in 64 bits, not allocated.
        {"2^31 frames.wav", wavBytes(1, 1, 48000, 8, 0x7fffff00u, 4800)},
        {"50 million frames.aiff", longAiff},
        {"six hours.flac", longFlac},
    };
    const juce::String out = folder.getChildFile("out.wav").getFullPathName();
    for (const auto& c : cases)
    {
        const juce::File in = folder.getChildFile(c.name);
        ASSERT_TRUE(in.replaceWithData(c.bytes.getData(), c.bytes.getSize()));
        const ToolRun run = render({in.getFullPathName(), out, "--raw"});
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_TRUE(run.output.contains("truncated")) << c.name << ": " << run.output;
        EXPECT_EQ(run.output.trim().indexOfChar('\n'), -1) << "one line: " << run.output;
        EXPECT_FALSE(juce::File(out).exists()) << c.name;
    }
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, ".*").size(), 0);
}

TEST_F(RenderTool, ReadsEveryFormatItAcceptsToItsLastSample)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const struct
    {
        juce::AudioFormat* format;
        int bits;
        int samples;
    } cases[] = {
        {&wav, 8, 3000},   {&wav, 16, 3001},  {&wav, 24, 4096},   {&wav, 32, 777},
        {&aiff, 8, 3000},  {&aiff, 16, 3001}, {&aiff, 24, 4096},
        {&flac, 16, 1},    {&flac, 16, 4096}, {&flac, 16, 20000}, {&flac, 24, 9999},
        {&ogg, 16, 1000},  {&ogg, 16, 48000},
    };
    const juce::File out = folder.getChildFile("out.wav");
    for (const auto& c : cases)
    {
        const auto bytes = encoded(*c.format, 48000, 2, c.samples, c.bits);
        const juce::File in = folder.getChildFile("in" + c.format->getFileExtensions()[0]);
        ASSERT_TRUE(in.replaceWithData(bytes.getData(), bytes.getSize()));
        const ToolRun run = render({in.getFullPathName(), out.getFullPathName(), "--bypass"});
        EXPECT_EQ(run.exitCode, 0) << c.format->getFormatName() << " " << c.bits << " bits, "
                                   << c.samples << ": " << run.output;
        EXPECT_EQ(samplesOf(out).getNumSamples(), c.samples) << c.format->getFormatName();
    }
    // A metadata chunk that fits is read past as before.
    const auto marked = wavWithChunk("cue ", 28, 28);
    const juce::File markedIn = folder.getChildFile("marked.wav");
    ASSERT_TRUE(markedIn.replaceWithData(marked.getData(), marked.getSize()));
    EXPECT_EQ(render({markedIn.getFullPathName(), out.getFullPathName(), "--bypass"}).exitCode, 0);
    EXPECT_EQ(samplesOf(out).getNumSamples(), 2000);
    // Marker and comment records that fit their chunk.
    for (const auto& [id, body] : {std::pair<const char*, std::string>{"MARK", std::string("\0\1\0\1\0\0\0\x10\3Cue", 12)},
                                   {"COMT", std::string("\0\1\0\0\0\0\0\1\0\4Note", 14)}})
    {
        const auto withRecords = aiffWithChunk(id, body);
        const juce::File recordsIn = folder.getChildFile("records.aiff");
        ASSERT_TRUE(recordsIn.replaceWithData(withRecords.getData(), withRecords.getSize()));
        EXPECT_EQ(render({recordsIn.getFullPathName(), out.getFullPathName(), "--bypass"}).exitCode, 0) << id;
        EXPECT_EQ(samplesOf(out).getNumSamples(), 2000) << id;
    }
    // Links of one rate and channel count are read one after the other.
    const auto chain = oggChain({{48000, 2}, {48000, 2}});
    const juce::File chainIn = folder.getChildFile("chain.ogg");
    ASSERT_TRUE(chainIn.replaceWithData(chain.getData(), chain.getSize()));
    EXPECT_EQ(render({chainIn.getFullPathName(), out.getFullPathName(), "--bypass"}).exitCode, 0);
    EXPECT_EQ(samplesOf(out).getNumSamples(), 40000);
    // Whole category records are read as before.
    const auto tagged = aiffWithCategories("Rock/Blues" + std::string(108, '\0') + "Abc" + std::string(47, '\0'));
    const juce::File taggedIn = folder.getChildFile("tagged.aiff");
    ASSERT_TRUE(taggedIn.replaceWithData(tagged.getData(), tagged.getSize()));
    EXPECT_EQ(render({taggedIn.getFullPathName(), out.getFullPathName(), "--bypass"}).exitCode, 0);
    EXPECT_EQ(samplesOf(out).getNumSamples(), 2000);
    // 32-bit float WAV, as this tool writes it.
    const juce::File floatWav = folder.getChildFile("float.wav");
    ASSERT_EQ(render({"gen:sine", floatWav.getFullPathName(), "--seconds", "0.1"}).exitCode, 0);
    EXPECT_EQ(render({floatWav.getFullPathName(), out.getFullPathName()}).exitCode, 0);
}

TEST_F(RenderTool, RefusesSampleFormatsTheReaderDoesNotDecode)
{
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* message;
    } cases[] = {
        // The reader used to leave these samples unwritten: heap bytes reached the output.
        {"12-bit.wav", wavBytes(1, 1, 48000, 12, 2000, 2000), "unsupported sample format (12-bit PCM"},
        {"7-bit.wav", wavBytes(1, 2, 48000, 7, 2000, 2000), "unsupported sample format (7-bit PCM"},
        // Read as integers although tagged float: half of them NaN or infinite.
        {"16-bit float.wav", wavBytes(3, 1, 48000, 16, 2000, 2000), "unsupported sample format (16-bit float"},
        {"64-bit float.wav", wavBytes(3, 1, 48000, 64, 8000, 8000), "unreadable or unsupported"},
        // Found by the fuzz target: JUCE's reader names channels past its enumeration first.
        {"200 channels.wav", extensibleWavBytes(200, 0x3, 4000), "200 channels; at most 16"},
        // Found by the fuzz target: JUCE's reader reads past a category record cut short, or a
        // tag's UTF-8 sequence running off the end.
        {"cut category.aiff", aiffWithCategories("Abc" + std::string(47, '\0') + "X"),
         "damaged AIFF category chunk"},
        {"cut tag.aiff", aiffWithCategories("Ab"), "damaged AIFF category chunk"},
        {"non-ASCII tag.aiff", aiffWithCategories("Abc\xf0"), "damaged AIFF category chunk"},
        // Found by the fuzz target: JUCE allocates and walks what a cue chunk claims.
        {"gigabyte cue.wav", wavWithChunk("cue ", 0x4b4e554a, 40), "a chunk claims more than the file holds"},
        // JUCE reads every link with the first link's layout: a crash past a mono link's buffer,
        // a second rate played fast, the channels of a larger link dropped (more than two
        // channels would do the same; libvorbisenc leaks when it encodes them).
        {"stereo then mono.ogg", oggChain({{48000, 2}, {48000, 1}}), "links differ in sample rate or channel count"},
        {"48 then 44.1 kHz.ogg", oggChain({{48000, 2}, {44100, 2}}), "links differ in sample rate or channel count"},
        {"mono then stereo.ogg", oggChain({{48000, 1}, {48000, 2}}), "links differ in sample rate or channel count"},
        // libvorbis divided by zero on its second try at building the decoder.
        {"unbuildable codebook.ogg", oggWithAnUnbuildableCodebook(), "its codebooks cannot be decoded"},
        // JUCE allocates what an instrument chunk claims: 2 GiB here.
        {"2 GiB instrument.aiff", aiffWithChunk("INST", std::string(20, '\1'), 0x7ffffff0),
         "a chunk claims more than the file holds"},
        // 65 535 records claimed in two bytes: JUCE read them all from past the file for seconds.
        {"65535 markers.aiff", aiffWithChunk("MARK", "\xff\xff"), "marker chunk (its records do not fit it)"},
        {"65535 comments.aiff", aiffWithChunk("COMT", "\xff\xff"), "comment chunk (its records do not fit it)"},
        // Headers that describe other bytes than the samples: rendered as audio with exit 0.
        {"format after data.wav", wavWithFormatAfterItsData(), "more than one format chunk"},
        {"data before its chunk.aiff", withBigEndianAfter(aiffWithChunk("APPL", std::string(64, 'x')), "SSND", 8, -40),
         "its sound data starts outside its chunk"},
        {"data past its chunk.aiff", withBigEndianAfter(aiffWithChunk("APPL", std::string(64, 'x')), "SSND", 8, 2 * 2000 * 2 + 2),
         "its sound data starts outside its chunk"},
        {"more frames than its data.aiff", withBigEndianAfter(aiffWithChunk("APPL", std::string(4000, 'x')), "COMM", 10, 2500),
         "its header gives more frames than its sound data holds"},
        {"8-bit header over 16-bit frames.flac", flacWithHeaderBits(8), "a frame's sample size, channels or rate differ"},
    };
    const juce::String out = folder.getChildFile("out.wav").getFullPathName();
    for (const auto& c : cases)
    {
        const juce::File in = folder.getChildFile(c.name);
        ASSERT_TRUE(in.replaceWithData(c.bytes.getData(), c.bytes.getSize()));
        const ToolRun run = render({in.getFullPathName(), out});
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_TRUE(run.output.contains(c.message)) << c.name << ": " << run.output;
        EXPECT_FALSE(juce::File(out).exists()) << c.name;
    }
}

TEST_F(RenderTool, GeneratedInputFollowsTheRateRuleAndStreams)
{
    const juce::String out = folder.getChildFile("out.wav").getFullPathName();
    for (const char* rate : {"1", "2", "3", "22050", "1536000", "196608000"})
    {
        const ToolRun run = render({"gen:bassline", out, "--rate", rate, "--seconds", "0.1"});
        EXPECT_EQ(run.exitCode, 2) << rate; // "1" used to divide by zero
        EXPECT_TRUE(run.output.contains(juce::String("unsupported sample rate ") + rate + " Hz")) << run.output;
        EXPECT_FALSE(juce::File(out).exists());
    }

    // Memory does not grow with the length: two minutes need no more than two seconds did
    // (three whole-signal buffers of two minutes of stereo would be 138 MB).
    const auto peakOfChildren = [] {
        rusage usage = {};
        getrusage(RUSAGE_CHILDREN, &usage);
        return usage.ru_maxrss; // KiB: the largest child so far
    };
    ASSERT_EQ(render({"gen:bassline", out, "--seconds", "2"}).exitCode, 0);
    const long shortRun = peakOfChildren();
    ASSERT_EQ(render({"gen:bassline", out, "--seconds", "120"}).exitCode, 0);
    EXPECT_LT(peakOfChildren() - shortRun, 32 * 1024) << "KiB more for the long render";
    EXPECT_EQ(samplesOf(juce::File(out)).getNumSamples(), 120 * 48000);

    // An hour of 16 channels at 384 kHz (88 GB as whole buffers) used to abort at once; now it
    // runs in little memory. A few seconds of it are enough to see that.
    const juce::String longOut = folder.getChildFile("hour.wav").getFullPathName();
    const std::vector<std::string> args{CORVANE_RENDER_PATH, "gen:bassline", longOut.toStdString(), "--seconds",
                                        "3600", "--rate", "384000", "--channels", "16"};
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, argv[0], &quiet, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&quiet);
    juce::Thread::sleep(4000);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "ended early, status " << status;
    const auto memory = juce::File("/proc/" + juce::String(child) + "/status").loadFileAsString();
    const auto residentKiB = memory.fromFirstOccurrenceOf("VmRSS:", false, false).trim().getLargeIntValue();
    EXPECT_GT(residentKiB, 0) << memory;
    EXPECT_LT(residentKiB, 256 * 1024) << "KiB";
    kill(child, SIGTERM);
    waitpid(child, &status, 0);
}

TEST_F(RenderTool, RefusesRepeatedOptionsAndNumbersThatAreNotPlainDecimals)
{
    const juce::String out = folder.getChildFile("out.wav").getFullPathName();
    const struct
    {
        juce::StringArray args;
        const char* message;
    } cases[] = {
        {{"--seconds", "1", "--seconds", "2"}, "--seconds may be given once"},
        {{"--rate", "48000", "--rate", "96000"}, "--rate may be given once"},
        {{"--channels", "1", "--channels", "2"}, "--channels may be given once"},
        {{"--block", "64", "--block", "512"}, "--block may be given once"},
        {{"--raw", "--raw"}, "--raw may be given once"},
        {{"--param", "sat_drive=10", "--param", "sat_drive=30"}, "--param sat_drive may be given once"},
        {{"--param", "sat_drive=0x10"}, "--param sat_drive needs a number, not '0x10'"},
        {{"--param", "sat_drive=inf"}, "--param sat_drive needs a number"},
        {{"--param", "sat_drive= 5"}, "--param sat_drive needs a number"},
        {{"--seconds", "0x1"}, "--seconds must be a number"},
        {{"--rate", "0xbb80"}, "--rate must be a whole number"},
    };
    for (const auto& c : cases)
    {
        juce::StringArray args{"gen:sine", out};
        args.addArray(c.args);
        const ToolRun run = render(args);
        EXPECT_EQ(run.exitCode, 2) << c.args.joinIntoString(" ");
        EXPECT_TRUE(run.output.contains(c.message)) << run.output;
        EXPECT_FALSE(juce::File(out).exists());
    }
    // Plain decimals in every spelling still count.
    EXPECT_EQ(render({"gen:sine", out, "--seconds", "1e-1", "--param", "sat_drive=+3.5", "--param",
                      "sat_lowpass=.25e3"})
                  .exitCode,
              0);

    // A generator's frequency is such a number too: these rendered 100, 100 and 64 Hz.
    ASSERT_TRUE(juce::File(out).deleteFile());
    for (const char* input : {"gen:sine:", "gen:sine: 100", "gen:sine:0x40"})
    {
        const ToolRun run = render({input, out});
        EXPECT_EQ(run.exitCode, 2) << input;
        EXPECT_TRUE(run.output.contains("gen:sine needs a frequency")) << run.output;
        EXPECT_FALSE(juce::File(out).exists()) << input;
    }
    EXPECT_EQ(render({"gen:sine:+.55e2", out, "--seconds", "0.1"}).exitCode, 0);
}
