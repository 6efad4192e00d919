// The rendered file: 32-bit float WAV written a block at a time into a hidden temporary file
// beside the target, renamed into place only when complete, so a failed run leaves nothing.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <string>

namespace zv::corvane::tools
{

class FloatWavOutput
{
public:
    // Nothing, with a one-line message in `error`, unless the target is a regular file or a new
    // name in an existing folder, and not the input file itself (`inputPath` empty when the
    // input is generated).
    static std::unique_ptr<FloatWavOutput> create(const std::string& path, const std::string& inputPath,
                                                  double sampleRate, int channels, std::string& error);
    // The target checks alone.
    static bool checkTarget(const std::string& path, const std::string& inputPath, std::string& error);

    ~FloatWavOutput();

    bool write(const juce::AudioBuffer<float>& block, int startSample, int numSamples, std::string& error);
    // Completes the file and renames it over the target.
    bool commit(std::string& error);

private:
    FloatWavOutput(const std::string& path, const std::string& inputPath, const juce::File& target);

    std::string path;
    std::string inputPath;
    juce::File target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};

} // namespace zv::corvane::tools
