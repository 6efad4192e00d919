// Whole channels to and from 32-bit float WAV files, for tests that hand audio to a program or
// a host and read back what it wrote, losslessly.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace zv::test
{

// Channels of samples, all of the same length.
using Channels = std::vector<std::vector<float>>;

// Empty when the file is no WAV file JUCE reads.
inline Channels readWav(const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer(static_cast<int>(reader->numChannels),
                                    static_cast<int>(reader->lengthInSamples));
    reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, true);
    Channels channels;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        channels.emplace_back(buffer.getReadPointer(c),
                              buffer.getReadPointer(c) + buffer.getNumSamples());
    return channels;
}

inline bool writeWav(const juce::File& file, const Channels& channels, double sampleRate)
{
    juce::AudioBuffer<float> buffer(static_cast<int>(channels.size()),
                                    static_cast<int>(channels[0].size()));
    for (std::size_t c = 0; c < channels.size(); ++c)
        buffer.copyFrom(static_cast<int>(c), 0, channels[c].data(), buffer.getNumSamples());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(file.createOutputStream().release(), sampleRate,
                            static_cast<unsigned int>(channels.size()), 32, {}, 0));
    return writer != nullptr &&
           writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
}

} // namespace zv::test
