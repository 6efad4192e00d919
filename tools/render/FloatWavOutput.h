// The rendered file: 32-bit float WAV written a block at a time into a hidden temporary file
// beside the target, renamed into place only when every write, the sync and the close succeeded,
// so a failed or interrupted run leaves nothing and the old file stays as it was.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <string>
#include <vector>

namespace zv::corvane::tools
{

class FloatWavOutput
{
public:
    // A file the output must never replace, and what it is for messages ("input", "preset").
    struct KeptFile
    {
        std::string path;
        std::string role;
    };

    // Nothing, with a one-line message in `error`, unless the target is a regular file or a new
    // name in an existing folder, and none of the kept files. Paths go to the system as given.
    // From three channels on the file's channel mask names the layout's speakers.
    // From here until commit or destruction, SIGINT, SIGTERM and SIGHUP remove the temporary
    // file before the process ends with them.
    static std::unique_ptr<FloatWavOutput>
    create(const std::string& path, const std::vector<KeptFile>& kept, double sampleRate,
           const juce::AudioChannelSet& layout, std::string& error);
    // The target checks alone.
    static bool checkTarget(const std::string& path, const std::vector<KeptFile>& kept, std::string& error);

    ~FloatWavOutput();

    bool write(const juce::AudioBuffer<float>& block, int startSample, int numSamples, std::string& error);
    // Completes the file, syncs and closes it and renames it over the target; on failure the
    // temporary file is gone.
    bool commit(std::string& error);

private:
    FloatWavOutput(const std::string& path, const std::vector<KeptFile>& kept);

    bool openTemporary(std::string& error);
    bool fail(int errorNumber, std::string& error);
    void discard();

    std::string path;
    std::vector<KeptFile> kept;
    std::string temporaryPath;
    int descriptor = -1;
    int writeFailure = 0; // errno of the first write or seek of the file that failed
    std::unique_ptr<juce::AudioFormatWriter> writer;
};

} // namespace zv::corvane::tools
