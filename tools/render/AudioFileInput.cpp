#include "render/AudioFileInput.h"

#include <sys/stat.h>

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

// What JUCE's WAV and AIFF readers convert sample by sample; anything else they leave
// unwritten or read as the wrong type.
bool isDecodedPcmOrFloat(const juce::AudioFormatReader& reader)
{
    const auto bits = reader.bitsPerSample;
    if (reader.usesFloatingPointData)
        return bits == 32;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// JUCE's AIFF reader walks an Apple category ("cate") chunk record by record and reads up to two
// bytes past its end when the last record is cut short, or further when a tag holds a UTF-8 lead
// byte near the end. Such a chunk is damaged; the walk is retraced here before JUCE sees it.
bool categoryRecordsAreWhole(const juce::MemoryBlock& block)
{
    const auto* d = static_cast<const unsigned char*>(block.getData());
    const std::size_t n = block.getSize();
    for (std::size_t i = 0; i < n; ++i)
        if (d[i] >= 0x80)
            return false;

    const auto upper = [](unsigned char c) { return c >= 'A' && c <= 'Z'; };
    const auto lower = [](unsigned char c) { return c >= 'a' && c <= 'z'; };
    // A tag starts with an upper-case letter and two lower-case ones; reading stops at the first
    // one that fails, as JUCE's does.
    const auto tagAt = [&](std::size_t i, bool& past) {
        past = false;
        if (!upper(d[i]))
            return false;
        if (i + 1 >= n || (lower(d[i + 1]) && i + 2 >= n))
        {
            past = true;
            return false;
        }
        return lower(d[i + 1]) && lower(d[i + 2]);
    };
    static const char* const genres[] = {"Rock/Blues",   "Electronic/Dance", "Jazz",         "Urban",
                                         "World/Ethnic", "Cinematic/New Age", "Orchestral",   "Country/Folk",
                                         "Experimental", "Other Genre"};
    std::size_t i = 0;
    while (i < n)
    {
        bool past = false;
        bool genre = false;
        if (tagAt(i, past))
        {
            std::size_t end = i;
            while (end < n && d[end] != 0)
                ++end;
            const std::string tag(reinterpret_cast<const char*>(d + i), end - i);
            for (const char* name : genres)
                genre = genre || tag == name;
        }
        if (past)
            return false;
        i += genre ? 118 : 50;
        if (i < n && d[i] == 0)
        {
            bool unused = false;
            if (i + 52 < n && tagAt(i + 50, unused))
                i += 50;
            else if (i + 120 < n && tagAt(i + 118, unused))
                i += 118;
            else if (i + 170 < n && tagAt(i + 168, unused))
                i += 168;
        }
    }
    return true;
}

// Walks the chunks of an AIFF stream as JUCE's reader does and checks every category chunk;
// anything that is not AIFF passes. The stream is left where it was.
bool aiffCategoryChunksAreWhole(juce::InputStream& in)
{
    const auto start = in.getPosition();
    bool whole = true;
    char id[4] = {};
    if (in.read(id, 4) == 4 && std::memcmp(id, "FORM", 4) == 0)
    {
        const juce::int64 length = in.readIntBigEndian();
        const juce::int64 end = in.getPosition() + length;
        if (in.read(id, 4) == 4 && (std::memcmp(id, "AIFF", 4) == 0 || std::memcmp(id, "AIFC", 4) == 0))
        {
            while (whole && in.getPosition() < end && !in.isExhausted() && in.read(id, 4) == 4)
            {
                const auto chunkLength = static_cast<juce::uint32>(in.readIntBigEndian());
                const juce::int64 chunkEnd = in.getPosition() + chunkLength;
                if (std::memcmp(id, "cate", 4) == 0)
                {
                    in.skipNextBytes(4);
                    juce::MemoryBlock block;
                    in.readIntoMemoryBlock(block, static_cast<ssize_t>(chunkLength) - 4);
                    whole = categoryRecordsAreWhole(block);
                }
                if (!in.setPosition(chunkEnd + (chunkEnd & 1)))
                    break;
            }
        }
    }
    in.setPosition(start);
    return whole;
}

// JUCE's WAV reader allocates what a metadata chunk claims and walks it (a "cue " chunk claiming a
// gigabyte in a file of a few hundred bytes costs a gigabyte and minutes). A chunk other than the
// audio data that claims more than the file holds is damaged; anything that is not WAV passes.
// The stream is left where it was.
bool wavChunksFitTheFile(juce::InputStream& in)
{
    const auto start = in.getPosition();
    const auto total = in.getTotalLength();
    bool fit = true;
    char id[4] = {};
    if (in.read(id, 4) == 4 && (std::memcmp(id, "RIFF", 4) == 0 || std::memcmp(id, "RF64", 4) == 0))
    {
        in.readInt();
        if (in.read(id, 4) == 4 && std::memcmp(id, "WAVE", 4) == 0)
        {
            while (fit && in.getPosition() + 8 <= total && in.read(id, 4) == 4)
            {
                const auto length = static_cast<juce::uint32>(in.readInt());
                const juce::int64 chunkStart = in.getPosition();
                fit = std::memcmp(id, "data", 4) == 0 || static_cast<juce::int64>(length) <= total - chunkStart;
                const juce::int64 next = chunkStart + length + (length & 1);
                if (next > total || !in.setPosition(next))
                    break;
            }
        }
    }
    in.setPosition(start);
    return fit;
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

    if (!wavChunksFitTheFile(*stream))
    {
        error = "damaged WAV file (a chunk claims more than the file holds): " + inQuotes(name);
        return nullptr;
    }
    if (!aiffCategoryChunksAreWhole(*stream))
    {
        error = "damaged AIFF category chunk: " + inQuotes(name);
        return nullptr;
    }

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
