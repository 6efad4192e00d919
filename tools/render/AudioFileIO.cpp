/*
 * Reads a whole audio file into memory through JUCE's basic formats, and writes a buffer as 32-bit
 * float WAV through a temporary file. Both resolve a relative path against the current working
 * directory and report failure as a one-line message in `error`, returning nothing or false.
 */
#include "render/AudioFileIO.h"

#include <limits>

namespace zv::corvane::tools
{

std::optional<AudioFileContent> AudioFileIO::read(const std::string& path, std::string& error)
{
    // An absolute path is kept as it is; a relative one is taken from the current working
    // directory.
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    if (!file.existsAsFile())
    {
        error = "no such file: '" + path + "'";
        return std::nullopt;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
    {
        error = "unreadable or unsupported audio file: '" + path + "'";
        return std::nullopt;
    }
    // The buffer is sized in ints, so a length beyond int's range is refused here, before the
    // casts below; a file with zero samples or zero channels is refused too.
    if (reader->lengthInSamples <= 0 || reader->lengthInSamples > std::numeric_limits<int>::max()
        || reader->numChannels == 0)
    {
        error = "audio file has no usable samples: '" + path + "'";
        return std::nullopt;
    }
    if (reader->numChannels > 16)
    {
        error = "audio file has " + std::to_string(reader->numChannels)
                + " channels; at most 16 are supported: '" + path + "'";
        return std::nullopt;
    }

    AudioFileContent content;
    content.sampleRate = reader->sampleRate;
    // The whole file is held in memory at once, one float channel per file channel.
    content.buffer.setSize(static_cast<int>(reader->numChannels),
                           static_cast<int>(reader->lengthInSamples));
    if (!reader->read(&content.buffer, 0, content.buffer.getNumSamples(), 0, true, true))
    {
        error = "could not read the samples of '" + path + "'";
        return std::nullopt;
    }
    return content;
}

bool AudioFileIO::writeFloatWav(const std::string& path, const juce::AudioBuffer<float>& buffer,
                                double sampleRate, std::string& error)
{
    const juce::File target = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    if (!target.getParentDirectory().isDirectory())
    {
        error = "output folder does not exist: '" + target.getParentDirectory().getFullPathName().toStdString() + "'";
        return false;
    }

    // The temporary lies hidden in the target's folder; on any early return its destructor deletes
    // it, so the target is never touched.
    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr || stream->failedToOpen())
        {
            error = "cannot write to '" + path + "'";
            return false;
        }
        juce::WavAudioFormat wav;
        // Asks for 32 bits per sample with no metadata and quality index 0.
        std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
            stream.get(), sampleRate, static_cast<unsigned int>(buffer.getNumChannels()), 32, {}, 0));
        if (writer == nullptr)
        {
            error = "cannot create a WAV writer for '" + path + "'";
            return false;
        }
        stream.release(); // the writer owns the stream now
        if (!writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples()) || !writer->flush())
        {
            error = "writing '" + path + "' failed";
            return false;
        }
    }
    // The target is replaced only after every sample was written and flushed.
    if (!temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot move the rendered file into place at '" + path + "'";
        return false;
    }
    return true;
}

} // namespace zv::corvane::tools
