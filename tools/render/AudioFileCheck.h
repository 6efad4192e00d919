// Checks of an audio file's structure, made before JUCE 7.0.5's reader for its format sees it.
// Each retraces what that reader does with the bytes and finds what would make it crash, allocate
// what a header claims, or render bytes that are not the file's samples.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace zv::corvane::tools
{

class AudioFileCheck
{
public:
    // Each gives what is wrong with the stream for that format's reader, in a few words, or
    // nothing when the stream is sound or not of that format. The stream is left where it was.
    static std::string wavProblem(juce::InputStream& in);
    static std::string aiffProblem(juce::InputStream& in);
    // Reads every frame header (no samples are decoded).
    static std::string flacProblem(juce::InputStream& in);
    static std::string oggProblem(juce::InputStream& in);

    // A FLAC file's WAVEFORMATEXTENSIBLE_CHANNEL_MASK tag, which the flac tool writes when the
    // file's channels are not in the FLAC order for their count; JUCE's reader does not read it.
    static std::optional<juce::uint32> flacChannelMask(juce::InputStream& in);

    AudioFileCheck() = delete;
};

} // namespace zv::corvane::tools
