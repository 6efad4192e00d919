#include "render/FloatWavOutput.h"

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

namespace zv::corvane::tools
{
namespace
{
juce::File fileOf(const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(path.c_str()));
}

std::string inQuotes(const std::string& text)
{
    return "'" + text + "'";
}
} // namespace

bool FloatWavOutput::checkTarget(const std::string& path, const std::string& inputPath, std::string& error)
{
    if (path.empty() || path.back() == '/')
    {
        error = "the output must name a file, not a folder: " + inQuotes(path);
        return false;
    }
    const juce::File target = fileOf(path);
    struct stat status = {};
    if (::stat(target.getFullPathName().toRawUTF8(), &status) == 0)
    {
        if (S_ISDIR(status.st_mode))
        {
            error = "the output is a folder: " + inQuotes(path);
            return false;
        }
        // Renaming over a device or a FIFO would delete it.
        if (!S_ISREG(status.st_mode))
        {
            error = "the output exists and is not a regular file: " + inQuotes(path);
            return false;
        }
        struct stat input = {};
        if (!inputPath.empty() && ::stat(fileOf(inputPath).getFullPathName().toRawUTF8(), &input) == 0
            && input.st_dev == status.st_dev && input.st_ino == status.st_ino)
        {
            error = "the output is the input file: " + inQuotes(path);
            return false;
        }
        return true;
    }
    if (errno != ENOENT || !target.getParentDirectory().isDirectory())
    {
        error = "output folder does not exist: " + inQuotes(target.getParentDirectory().getFullPathName().toStdString());
        return false;
    }
    return true;
}

FloatWavOutput::FloatWavOutput(const std::string& path_, const std::string& inputPath_,
                               const juce::File& target_)
    : path(path_), inputPath(inputPath_), target(target_), temporary(target_, juce::TemporaryFile::useHiddenFile)
{
}

FloatWavOutput::~FloatWavOutput()
{
    writer.reset(); // closes the temporary file before it is deleted
}

std::unique_ptr<FloatWavOutput> FloatWavOutput::create(const std::string& path, const std::string& inputPath,
                                                       double sampleRate, int channels, std::string& error)
{
    if (!checkTarget(path, inputPath, error))
        return nullptr;

    std::unique_ptr<FloatWavOutput> output(new FloatWavOutput(path, inputPath, fileOf(path)));
    auto stream = output->temporary.getFile().createOutputStream();
    if (stream == nullptr || stream->failedToOpen())
    {
        error = "cannot write to " + inQuotes(path);
        return nullptr;
    }
    juce::WavAudioFormat wav;
    output->writer.reset(wav.createWriterFor(stream.get(), sampleRate, static_cast<unsigned int>(channels),
                                             32, {}, 0));
    if (output->writer == nullptr)
    {
        error = "cannot create a WAV writer for " + inQuotes(path);
        return nullptr;
    }
    stream.release(); // the writer owns the stream now
    return output;
}

bool FloatWavOutput::write(const juce::AudioBuffer<float>& block, int startSample, int numSamples,
                           std::string& error)
{
    if (numSamples == 0)
        return true;
    if (writer == nullptr || !writer->writeFromAudioSampleBuffer(block, startSample, numSamples))
    {
        error = "writing " + inQuotes(path) + " failed";
        return false;
    }
    return true;
}

bool FloatWavOutput::commit(std::string& error)
{
    if (writer == nullptr || !writer->flush())
    {
        error = "writing " + inQuotes(path) + " failed";
        return false;
    }
    writer.reset(); // writes the final header and closes the file
    // The target may have changed while the render ran.
    if (!checkTarget(path, inputPath, error))
        return false;
    // A plain rename replaces the target in one step and never deletes anything first.
    if (std::rename(temporary.getFile().getFullPathName().toRawUTF8(),
                    target.getFullPathName().toRawUTF8())
        != 0)
    {
        error = "cannot move the rendered file into place at " + inQuotes(path);
        return false;
    }
    return true;
}

} // namespace zv::corvane::tools
