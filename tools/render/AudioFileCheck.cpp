#include "render/AudioFileCheck.h"

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace zv::corvane::tools
{
namespace
{
class PositionKept
{
public:
    explicit PositionKept(juce::InputStream& in_) : in(in_), start(in_.getPosition()) {}
    ~PositionKept() { in.setPosition(start); }

private:
    juce::InputStream& in;
    juce::int64 start;
};

bool readId(juce::InputStream& in, char (&id)[4])
{
    return in.read(id, 4) == 4;
}

bool is(const char (&id)[4], const char* name)
{
    return std::memcmp(id, name, 4) == 0;
}

// JUCE's AIFF reader walks an Apple category ("cate") chunk record by record and reads up to two
// bytes past its end when the last record is cut short, or further when a tag holds a UTF-8 lead
// byte near the end. The walk is retraced here.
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

// JUCE's reader takes the record count of a marker ("MARK") or comment ("COMT") chunk as it comes
// and reads that many records from the stream, past the chunk and the file if need be: 65 535
// records of a 32-byte file cost seconds and 150 MB of metadata. The records must fit the chunk.
// A marker: id (2), position (4), a Pascal string padded to an even length; a comment: time (4),
// marker (2), text length (2), the text padded to an even length.
bool recordsFitTheChunk(juce::InputStream& in, juce::uint32 chunkLength, bool comments)
{
    const auto start = in.getPosition();
    if (chunkLength < 2)
        return false;
    const auto count = static_cast<juce::uint16>(in.readShortBigEndian());
    juce::int64 used = 2;
    const int header = comments ? 8 : 7;
    for (int i = 0; i < count; ++i)
    {
        if (used + header > chunkLength)
            return false;
        in.setPosition(start + used + 6);
        int text = 0;
        if (comments)
        {
            text = static_cast<juce::uint16>(in.readShortBigEndian());
            text += text & 1;
        }
        else
        {
            text = static_cast<juce::uint8>(in.readByte());
            text += (text & 1) == 0 ? 1 : 0;
        }
        used += header + text;
    }
    return used <= chunkLength;
}
} // namespace

std::string AudioFileCheck::wavProblem(juce::InputStream& in)
{
    const PositionKept kept(in);
    const auto total = in.getTotalLength();
    char id[4] = {};
    if (!readId(in, id) || !(is(id, "RIFF") || is(id, "RF64")))
        return {};
    const bool rf64 = is(id, "RF64");
    in.readInt();
    if (!readId(in, id) || !is(id, "WAVE"))
        return {};

    // JUCE's reader allocates what a metadata chunk claims and walks it (a "cue " chunk claiming a
    // gigabyte in a file of a few hundred bytes costs a gigabyte and minutes). Only the audio data
    // may claim more than the file holds: that file is truncated, found when it is read.
    int formatChunks = 0, dataChunks = 0;
    juce::int64 rf64DataLength = -1;
    for (bool first = true; in.getPosition() + 8 <= total && readId(in, id); first = false)
    {
        juce::int64 length = static_cast<juce::uint32>(in.readInt());
        const auto chunkStart = in.getPosition();
        if (rf64 && first && is(id, "ds64") && length >= 28)
        {
            in.readInt64();
            rf64DataLength = in.readInt64();
        }
        if (is(id, "data"))
        {
            ++dataChunks;
            if (rf64 && rf64DataLength > 0)
                length = rf64DataLength;
        }
        else if (length > total - chunkStart)
        {
            return "damaged WAV file (a chunk claims more than the file holds)";
        }
        else if (is(id, "fmt "))
        {
            ++formatChunks;
        }
        const auto next = chunkStart + length + (length & 1);
        if (next > total || !in.setPosition(next))
            break;
    }
    // The reader takes the last of each, and counts the samples with the format it has when it
    // meets the data: a format chunk after the data reads the data as another layout, past its end.
    if (formatChunks > 1)
        return "damaged WAV file (more than one format chunk)";
    if (dataChunks > 1)
        return "damaged WAV file (more than one data chunk)";
    return {};
}

std::string AudioFileCheck::aiffProblem(juce::InputStream& in)
{
    const PositionKept kept(in);
    const auto total = in.getTotalLength();
    char id[4] = {};
    if (!readId(in, id) || !is(id, "FORM"))
        return {};
    const juce::int64 formLength = in.readIntBigEndian();
    const auto formEnd = in.getPosition() + formLength;
    if (!readId(in, id) || !(is(id, "AIFF") || is(id, "AIFC")))
        return {};

    int commonChunks = 0, soundChunks = 0, markerChunks = 0, commentChunks = 0;
    // The reader's own view of the samples, updated chunk by chunk as it does.
    juce::int64 frames = 0;
    int bytesPerFrame = 0;
    juce::int64 soundLength = 0, soundOffset = 0, soundEnd = 0;
    while (in.getPosition() < formEnd && !in.isExhausted() && readId(in, id))
    {
        const auto length = static_cast<juce::uint32>(in.readIntBigEndian());
        const auto chunkStart = in.getPosition();
        const auto chunkEnd = chunkStart + length;
        // JUCE allocates what an instrument chunk claims (2 GiB for a 0x7ffffff0-byte claim).
        // The sound data may claim more than the file holds: that file is truncated, found when
        // it is read.
        if (!is(id, "SSND") && length > total - chunkStart)
            return "damaged AIFF file (a chunk claims more than the file holds)";

        if (is(id, "COMM"))
        {
            ++commonChunks;
            const auto channels = static_cast<unsigned int>(in.readShortBigEndian());
            frames = in.readIntBigEndian();
            const auto bits = static_cast<unsigned int>(in.readShortBigEndian());
            bytesPerFrame = static_cast<int>((channels * bits) >> 3);
        }
        else if (is(id, "SSND"))
        {
            ++soundChunks;
            // A negative offset renders the header before the data, one past the chunk whatever
            // follows it.
            soundOffset = in.readIntBigEndian();
            if (soundOffset < 0 || soundOffset > static_cast<juce::int64>(length) - 8)
                return "damaged AIFF file (its sound data starts outside its chunk)";
            soundLength = length;
            soundEnd = chunkEnd;
            frames = bytesPerFrame > 0 ? std::min<juce::int64>(frames, length / bytesPerFrame) : 0;
        }
        else if (is(id, "MARK") || is(id, "COMT"))
        {
            const bool comments = is(id, "COMT");
            ++(comments ? commentChunks : markerChunks);
            if (!recordsFitTheChunk(in, length, comments))
                return comments ? "damaged AIFF comment chunk (its records do not fit it)"
                                : "damaged AIFF marker chunk (its records do not fit it)";
        }
        else if (is(id, "cate"))
        {
            in.skipNextBytes(4);
            juce::MemoryBlock block;
            in.readIntoMemoryBlock(block, static_cast<ssize_t>(length) - 4);
            if (!categoryRecordsAreWhole(block))
                return "damaged AIFF category chunk";
        }
        if (!in.setPosition(chunkEnd + (chunkEnd & 1)))
            break;
    }

    // The reader takes the last of each chunk; the format allows one.
    if (commonChunks > 1 || soundChunks > 1)
        return "damaged AIFF file (more than one COMM or SSND chunk)";
    if (markerChunks > 1 || commentChunks > 1)
        return "damaged AIFF file (more than one marker or comment chunk)";
    // The reader counts the frames from the start of the data chunk, not from where its data
    // starts: what it would read past the chunk is the next chunk's bytes.
    if (soundChunks == 1 && bytesPerFrame > 0 && frames > (soundLength - 8 - soundOffset) / bytesPerFrame)
        return soundEnd >= total ? "truncated (the file ends before the length its header gives)"
                                 : "damaged AIFF file (its header gives more frames than its sound data holds)";
    return {};
}

namespace
{
// A FLAC stream's header (STREAMINFO), its channel mask tag, and what the frames after it say.
struct FlacScan
{
    juce::InputStream& in;
    bool haveStreamInfo = false;
    unsigned int bits = 0, channels = 0, rate = 0;
    std::optional<juce::uint32> channelMask = std::nullopt;
};

FLAC__StreamDecoderReadStatus flacRead(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* scan)
{
    const int got = static_cast<FlacScan*>(scan)->in.read(buffer, static_cast<int>(*bytes));
    *bytes = got > 0 ? static_cast<size_t>(got) : 0;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus flacSeek(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* scan)
{
    return static_cast<FlacScan*>(scan)->in.setPosition(static_cast<juce::int64>(offset))
               ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
               : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus flacTell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* scan)
{
    *offset = static_cast<FLAC__uint64>(static_cast<FlacScan*>(scan)->in.getPosition());
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus flacLength(const FLAC__StreamDecoder*, FLAC__uint64* length, void* scan)
{
    *length = static_cast<FLAC__uint64>(static_cast<FlacScan*>(scan)->in.getTotalLength());
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool flacAtEnd(const FLAC__StreamDecoder*, void* scan)
{
    return static_cast<FlacScan*>(scan)->in.isExhausted();
}

FLAC__StreamDecoderWriteStatus flacWrite(const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[],
                                         void*)
{
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// The tag's value as the flac tool writes it ("0x" and hexadecimal digits); anything else names
// no speakers.
juce::uint32 channelMaskOf(const juce::String& value)
{
    const auto digits = value.substring(2);
    if (!value.startsWithIgnoreCase("0x") || digits.isEmpty() || digits.length() > 8 ||
        !digits.containsOnly("0123456789abcdefABCDEF"))
        return 0;
    return static_cast<juce::uint32>(digits.getHexValue64());
}

void flacMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
{
    auto& scan = *static_cast<FlacScan*>(client);
    if (metadata->type == FLAC__METADATA_TYPE_VORBIS_COMMENT)
    {
        const auto& comments = metadata->data.vorbis_comment;
        for (FLAC__uint32 i = 0; i < comments.num_comments && !scan.channelMask; ++i)
        {
            const auto& comment = comments.comments[i];
            const auto text = juce::String::fromUTF8(reinterpret_cast<const char*>(comment.entry),
                                                     static_cast<int>(comment.length));
            if (text.upToFirstOccurrenceOf("=", false, false)
                    .equalsIgnoreCase("WAVEFORMATEXTENSIBLE_CHANNEL_MASK"))
                scan.channelMask = channelMaskOf(text.fromFirstOccurrenceOf("=", false, false));
        }
    }
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;
    scan.haveStreamInfo = true;
    scan.bits = metadata->data.stream_info.bits_per_sample;
    scan.channels = metadata->data.stream_info.channels;
    scan.rate = metadata->data.stream_info.sample_rate;
}

void flacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

struct FlacDecoderDeleter
{
    void operator()(FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete(decoder); }
};
using FlacDecoder = std::unique_ptr<FLAC__StreamDecoder, FlacDecoderDeleter>;

// A decoder past the stream's metadata, which is in `scan`; none when it is no FLAC stream.
FlacDecoder readFlacMetadata(FlacScan& scan)
{
    FlacDecoder decoder(FLAC__stream_decoder_new());
    if (decoder == nullptr)
        return nullptr;
    FLAC__stream_decoder_set_metadata_respond(decoder.get(), FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (FLAC__stream_decoder_init_stream(decoder.get(), flacRead, flacSeek, flacTell, flacLength,
                                         flacAtEnd, flacWrite, flacMetadata, flacError,
                                         &scan) != FLAC__STREAM_DECODER_INIT_STATUS_OK ||
        !FLAC__stream_decoder_process_until_end_of_metadata(decoder.get()) || !scan.haveStreamInfo)
        return nullptr;
    return decoder;
}

size_t oggRead(void* destination, size_t size, size_t count, void* stream)
{
    const int got = static_cast<juce::InputStream*>(stream)->read(destination, static_cast<int>(size * count));
    return got > 0 ? static_cast<size_t>(got) / size : 0;
}

int oggSeek(void* stream, ogg_int64_t offset, int whence)
{
    auto& in = *static_cast<juce::InputStream*>(stream);
    if (whence == SEEK_CUR)
        offset += in.getPosition();
    else if (whence == SEEK_END)
        offset += in.getTotalLength();
    in.setPosition(offset);
    return 0;
}

long oggTell(void* stream)
{
    return static_cast<long>(static_cast<juce::InputStream*>(stream)->getPosition());
}
} // namespace

std::string AudioFileCheck::flacProblem(juce::InputStream& in)
{
    const PositionKept kept(in);
    FlacScan scan{in};
    const auto decoder = readFlacMetadata(scan);
    if (decoder == nullptr)
        return {};

    // JUCE's reader scales every frame's samples by the header's sample size and lays them out by
    // its channel count: a frame of 16-bit samples under a header of 8 renders at full scale, one
    // of fewer channels copies what its channels' buffers last held, one of another rate plays at
    // the wrong speed. The reference decoder refuses all three. Skipping a frame reads its header
    // and leaves its values in the decoder (zero until a frame was read whole).
    while (FLAC__stream_decoder_skip_single_frame(decoder.get()))
    {
        const auto state = FLAC__stream_decoder_get_state(decoder.get());
        if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED)
            break;
        const auto bits = FLAC__stream_decoder_get_bits_per_sample(decoder.get());
        if (bits != 0
            && (bits != scan.bits || FLAC__stream_decoder_get_channels(decoder.get()) != scan.channels
                || FLAC__stream_decoder_get_sample_rate(decoder.get()) != scan.rate))
            return "damaged FLAC file (a frame's sample size, channels or rate differ from its header)";
    }
    return {};
}

std::optional<juce::uint32> AudioFileCheck::flacChannelMask(juce::InputStream& in)
{
    const PositionKept kept(in);
    FlacScan scan{in};
    return readFlacMetadata(scan) != nullptr ? scan.channelMask : std::nullopt;
}

std::string AudioFileCheck::oggProblem(juce::InputStream& in)
{
    const PositionKept kept(in);
    // The same callbacks as JUCE's reader, so the library sees the same links.
    const ov_callbacks callbacks{oggRead, oggSeek, nullptr, oggTell};
    OggVorbis_File file;
    if (ov_open_callbacks(&in, &file, nullptr, 0, callbacks) != 0)
        return {};
    // JUCE's reader takes the first link's rate and channel count for the whole chain: a link of
    // fewer channels is copied from past its buffers, one of more loses the rest, one of another
    // rate plays at the wrong speed.
    std::string problem;
    const auto* first = ov_info(&file, 0);
    for (long link = 0; problem.empty() && link < ov_streams(&file); ++link)
    {
        auto* info = ov_info(&file, link);
        if (first == nullptr || info == nullptr || info->channels != first->channels || info->rate != first->rate)
            problem = "chained Ogg stream whose links differ in sample rate or channel count";
        // libvorbis builds a link's decoder when its first packet is read, and tries again on the
        // next read when that failed (codebooks whose code lengths no code can have): the second
        // time it takes the half-built codebooks for whole and divides by their zero size. The
        // build is tried here first, on this check's own copy of the headers.
        if (problem.empty())
        {
            vorbis_dsp_state decoder;
            if (vorbis_synthesis_init(&decoder, info) != 0)
                problem = "damaged Ogg Vorbis stream (its codebooks cannot be decoded)";
            vorbis_dsp_clear(&decoder);
        }
    }
    ov_clear(&file);
    return problem;
}

} // namespace zv::corvane::tools
