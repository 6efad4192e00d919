// An audio file read a block at a time through JUCE's readers, checked as outside input: only
// regular files, only sample formats the readers truly decode, and a file that ends before the
// length its header gives is an error rather than silence.
#pragma once

#include "render/SampleSource.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zv::corvane::tools
{

class AudioFileInput : public SampleSource
{
public:
    static constexpr int maxChannels = 16;

    // Nothing, with a one-line message in `error`, for a missing path, anything but a regular
    // file, an unreadable format or sample format, a structure its reader would misread
    // (AudioFileCheck), no samples, or too many channels. The path goes to the system as given.
    static std::unique_ptr<AudioFileInput> open(const std::string& path, std::string& error);
    // The same checks on a stream; `name` stands for it in messages.
    static std::unique_ptr<AudioFileInput> open(std::unique_ptr<juce::InputStream> stream,
                                                const std::string& name, std::string& error);

    int numChannels() const override;
    double sampleRate() const override;
    std::int64_t lengthInSamples() const override;
    // A WAV file's channel mask, or a FLAC file's channel mask tag, where it has one; otherwise
    // the order its format fixes for the channel count (see ChannelOrder).
    const ChannelOrder& channelOrder() const override;
    // Fails with "truncated" as soon as the file runs out before its header's length.
    bool read(juce::AudioBuffer<float>& block, int numSamples, std::string& error) override;

    // What the reader made of the file, for messages: "WAV file", "FLAC file", ...
    juce::String formatName() const;
    // Float samples may be anything; integer ones are always within [-1, 1].
    bool usesFloatingPointData() const;

private:
    // What the reader asked of the stream once the header was read.
    struct StreamWatch
    {
        bool armed = false;
        bool shortRead = false; // fewer bytes than asked for
        bool ranDry = false;    // nothing left, or the decoder asked and heard so
    };

    AudioFileInput() = default;

    std::unique_ptr<StreamWatch> watch;
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::optional<ChannelOrder> order;
    // Where each of the file's channels goes in a block.
    std::vector<int> positions;
    bool byteExact = false; // WAV and AIFF: every frame is read with exactly its bytes
    bool ranDryBefore = false;
    std::int64_t position = 0;
    std::string name;
};

} // namespace zv::corvane::tools
