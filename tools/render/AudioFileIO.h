// Reading audio files with JUCE's formats and writing 32-bit float WAV without ever leaving a
// partial file behind.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <string>

namespace zv::corvane::tools
{

struct AudioFileContent
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
};

class AudioFileIO
{
public:
    // Nothing, with a one-line message in `error`, when the file is missing or unreadable.
    static std::optional<AudioFileContent> read(const std::string& path, std::string& error);

    // Writes to a temporary file beside the target and renames it into place on success.
    static bool writeFloatWav(const std::string& path, const juce::AudioBuffer<float>& buffer,
                              double sampleRate, std::string& error);
};

} // namespace zv::corvane::tools
