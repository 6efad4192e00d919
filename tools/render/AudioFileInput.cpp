#include "render/AudioFileInput.h"

#include "render/AudioFileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace zv::corvane::tools
{
namespace
{
// Passes everything through to the file and tells the input what the reader asked of it.
template <typename Watch>
class WatchedStream : public juce::InputStream
{
public:
    WatchedStream(std::unique_ptr<juce::InputStream> source_, Watch& watch_)
        : source(std::move(source_)), watch(watch_)
    {
    }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }

    bool isExhausted() override
    {
        const bool exhausted = source->isExhausted();
        if (exhausted && watch.armed)
            watch.ranDry = true;
        return exhausted;
    }

    int read(void* destination, int maxBytes) override
    {
        const int got = source->read(destination, maxBytes);
        if (watch.armed && maxBytes > 0)
        {
            watch.shortRead = watch.shortRead || got < maxBytes;
            watch.ranDry = watch.ranDry || got <= 0;
        }
        return got;
    }

    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition(juce::int64 newPosition) override { return source->setPosition(newPosition); }

private:
    std::unique_ptr<juce::InputStream> source;
    Watch& watch;
};

// An open file read through its descriptor, as JUCE's own file stream reads one.
class DescriptorInputStream : public juce::InputStream
{
public:
    explicit DescriptorInputStream(int descriptor_) : descriptor(descriptor_)
    {
        struct stat status = {};
        regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
        length = regular ? static_cast<juce::int64>(status.st_size) : 0;
    }
    ~DescriptorInputStream() override { ::close(descriptor); }

    bool isRegularFile() const { return regular; }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }

    int read(void* destination, int maxBytes) override
    {
        int done = 0;
        while (done < maxBytes)
        {
            const auto got = ::read(descriptor, static_cast<char*>(destination) + done,
                                    static_cast<size_t>(maxBytes - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += static_cast<int>(got);
        }
        position += done;
        return done;
    }

    juce::int64 getPosition() override { return position; }

    bool setPosition(juce::int64 newPosition) override
    {
        const auto at = ::lseek(descriptor, static_cast<off_t>(newPosition), SEEK_SET);
        if (at < 0)
            return false;
        position = at;
        return true;
    }

private:
    int descriptor;
    bool regular = false;
    juce::int64 length = 0;
    juce::int64 position = 0;
};

// What JUCE's WAV and AIFF readers convert sample by sample; anything else they leave
// unwritten or read as the wrong type.
bool isDecodedPcmOrFloat(const juce::AudioFormatReader& reader)
{
    const auto bits = reader.bitsPerSample;
    if (reader.usesFloatingPointData)
        return bits == 32;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

std::string inQuotes(const std::string& name)
{
    return "'" + name + "'";
}
} // namespace

std::unique_ptr<AudioFileInput> AudioFileInput::open(const std::string& path, std::string& error)
{
    // The path goes to the system as its bytes: it resolves a ".." after a symbolic link where the
    // link leads, as the shell does, where JUCE's file names would cut the text instead.
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0)
    {
        error = "no such file: " + inQuotes(path);
        return nullptr;
    }
    if (S_ISDIR(status.st_mode))
    {
        error = "is a folder, not an audio file: " + inQuotes(path);
        return nullptr;
    }
    // A FIFO or a device could block for ever or never end; neither is ever opened.
    if (!S_ISREG(status.st_mode))
    {
        error = "not a regular file: " + inQuotes(path);
        return nullptr;
    }
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
    {
        error = "cannot open " + inQuotes(path) + ": " + std::strerror(errno);
        return nullptr;
    }
    auto stream = std::make_unique<DescriptorInputStream>(descriptor);
    if (!stream->isRegularFile())
    {
        error = "not a regular file: " + inQuotes(path);
        return nullptr;
    }
    return open(std::move(stream), path, error);
}

std::unique_ptr<AudioFileInput> AudioFileInput::open(std::unique_ptr<juce::InputStream> stream,
                                                     const std::string& name, std::string& error)
{
    std::unique_ptr<AudioFileInput> input(new AudioFileInput());
    input->name = name;
    input->watch = std::make_unique<StreamWatch>();

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    // Tried in this order, each reader after its format's checks: a file one reader takes is
    // never shown to the next.
    const struct
    {
        juce::AudioFormat* format;
        std::string (*problem)(juce::InputStream&);
    } formats[] = {
        {&wav, AudioFileCheck::wavProblem},
        {&aiff, AudioFileCheck::aiffProblem},
        {&flac, AudioFileCheck::flacProblem},
        {&ogg, AudioFileCheck::oggProblem},
    };

    auto* watched = new WatchedStream<StreamWatch>(std::move(stream), *input->watch);
    std::unique_ptr<juce::InputStream> owner(watched);
    const auto start = watched->getPosition();
    std::optional<juce::uint32> flacChannelMask;
    for (const auto& candidate : formats)
    {
        watched->setPosition(start);
        const auto problem = candidate.problem(*watched);
        if (!problem.empty())
        {
            error = problem + ": " + inQuotes(name);
            return nullptr;
        }
        if (candidate.format == &flac)
            flacChannelMask = AudioFileCheck::flacChannelMask(*watched);
        input->reader.reset(candidate.format->createReaderFor(watched, false));
        if (input->reader != nullptr)
        {
            owner.release(); // the reader owns the stream now
            break;
        }
    }

    auto& reader = input->reader;
    if (reader == nullptr)
    {
        error = "unreadable or unsupported audio file: " + inQuotes(name);
        return nullptr;
    }
    const auto format = reader->getFormatName();
    input->byteExact = format == wav.getFormatName() || format == aiff.getFormatName();
    if (input->byteExact && !isDecodedPcmOrFloat(*reader))
    {
        error = "unsupported sample format (" + std::to_string(reader->bitsPerSample) + "-bit "
                + (reader->usesFloatingPointData ? "float" : "PCM")
                + "; 8, 16, 24 or 32-bit PCM and 32-bit float are read): " + inQuotes(name);
        return nullptr;
    }
    if (reader->numChannels == 0 || reader->lengthInSamples <= 0)
    {
        error = "audio file has no usable samples: " + inQuotes(name);
        return nullptr;
    }
    if (reader->numChannels > static_cast<unsigned int>(maxChannels))
    {
        error = "audio file has " + std::to_string(reader->numChannels) + " channels; at most "
                + std::to_string(maxChannels) + " are supported: " + inQuotes(name);
        return nullptr;
    }

    const int channels = static_cast<int>(reader->numChannels);
    const auto& metadata = reader->metadataValues;
    if (format == wav.getFormatName())
        input->order =
            metadata.containsKey("ChannelMask")
                ? ChannelOrder::fromWavMask(
                      static_cast<juce::uint32>(metadata["ChannelMask"].getLargeIntValue()),
                      channels, name, "its WAV channel mask")
                : ChannelOrder::standard(channels, name, "WAV file without a channel mask");
    else if (format == flac.getFormatName())
        input->order = flacChannelMask
                           ? ChannelOrder::fromWavMask(*flacChannelMask, channels, name,
                                                       "its WAVEFORMATEXTENSIBLE_CHANNEL_MASK tag")
                           : ChannelOrder::standard(channels, name, "FLAC file");
    else if (format == ogg.getFormatName())
        input->order = ChannelOrder::vorbis(channels, name);
    else
        input->order = ChannelOrder::aiff(channels, name);
    for (int c = 0; c < channels; ++c)
        input->positions.push_back(input->order->position(c));

    // Reading the header may reach the end of the file legitimately; reading samples may not.
    input->watch->armed = true;
    return input;
}

int AudioFileInput::numChannels() const
{
    return static_cast<int>(reader->numChannels);
}

double AudioFileInput::sampleRate() const
{
    return reader->sampleRate;
}

std::int64_t AudioFileInput::lengthInSamples() const
{
    return reader->lengthInSamples;
}

const ChannelOrder& AudioFileInput::channelOrder() const
{
    return *order;
}

juce::String AudioFileInput::formatName() const
{
    return reader->getFormatName();
}

bool AudioFileInput::usesFloatingPointData() const
{
    return reader->usesFloatingPointData;
}

bool AudioFileInput::read(juce::AudioBuffer<float>& block, int numSamples, std::string& error)
{
    if (numSamples < 0 || numSamples > block.getNumSamples() || block.getNumChannels() != numChannels()
        || numSamples > lengthInSamples() - position)
    {
        error = "read past the end of " + inQuotes(name);
        return false;
    }
    watch->ranDry = false;
    float* destinations[maxChannels + 1] = {};
    for (int c = 0; c < numChannels(); ++c)
        destinations[c] = block.getWritePointer(positions[static_cast<std::size_t>(c)]);
    const bool ok = reader->read(destinations, numChannels(), position, numSamples);
    position += numSamples;
    // The readers pad what is missing with zeros: that would render silence for a length the
    // file never had. A decoder of a compressed file may read past the last frame once, while
    // it fills its buffer for the final block; needing the file again after that means it ended.
    const bool truncated = byteExact ? watch->shortRead || watch->ranDry : watch->ranDry && ranDryBefore;
    ranDryBefore = ranDryBefore || watch->ranDry;
    if (truncated)
    {
        error = "truncated: " + inQuotes(name) + " ends before the length its header gives";
        return false;
    }
    if (!ok)
    {
        error = "could not read the samples of " + inQuotes(name);
        return false;
    }
    return true;
}

} // namespace zv::corvane::tools
