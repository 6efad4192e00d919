#include "render/AudioFileInput.h"

#include <sys/stat.h>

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
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    struct stat status = {};
    if (::stat(file.getFullPathName().toRawUTF8(), &status) != 0)
    {
        error = "no such file: " + inQuotes(path);
        return nullptr;
    }
    if (S_ISDIR(status.st_mode))
    {
        error = "is a folder, not an audio file: " + inQuotes(path);
        return nullptr;
    }
    // A FIFO or a device could block for ever or never end.
    if (!S_ISREG(status.st_mode))
    {
        error = "not a regular file: " + inQuotes(path);
        return nullptr;
    }
    auto stream = std::make_unique<juce::FileInputStream>(file);
    if (!stream->openedOk())
    {
        error = "cannot open " + inQuotes(path);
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
    juce::AudioFormat* const formats[] = {&wav, &aiff, &flac, &ogg};

    auto* watched = new WatchedStream<StreamWatch>(std::move(stream), *input->watch);
    std::unique_ptr<juce::InputStream> owner(watched);
    const auto start = watched->getPosition();
    for (auto* format : formats)
    {
        watched->setPosition(start);
        input->reader.reset(format->createReaderFor(watched, false));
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
    const bool ok = reader->read(&block, 0, numSamples, position, true, true);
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
