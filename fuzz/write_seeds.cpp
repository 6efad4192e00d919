// Writes the fuzz targets' seed corpus: states as the plug-in stores them and small audio files of
// every format and sample format the renderer reads. Usage: corvane-fuzz-seeds FOLDER
#include "core/ParameterTable.h"
#include "tests/support/OggPages.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cmath>
#include <iostream>

namespace
{
namespace product = zv::xq::corvane::v1;

bool save(const juce::File& file, const juce::MemoryBlock& bytes)
{
    return file.replaceWithData(bytes.getData(), bytes.getSize());
}

juce::MemoryBlock bytesOf(const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream output(block, false);
    tree.writeToStream(output);
    return block;
}

// The shape of the plug-in's state: root properties, one child per parameter, the flags child.
juce::ValueTree state(bool valuesAsText)
{
    juce::ValueTree tree("Corvane");
    tree.setProperty("preset_current", "Default Setting", nullptr).setProperty("soft_bypass", 0, nullptr);
    for (const auto& definition : product::parameterDefinitions())
    {
        const juce::var value = valuesAsText ? juce::var(juce::String(definition.defaultValue))
                                             : juce::var(static_cast<double>(definition.defaultValue));
        tree.appendChild(juce::ValueTree("PARAM")
                             .setProperty("id", juce::String(definition.identifier), nullptr)
                             .setProperty("value", value, nullptr),
                         nullptr);
    }
    tree.appendChild(juce::ValueTree("preset_state").setProperty("mute0", true, nullptr)
                         .setProperty("link3", false, nullptr),
                     nullptr);
    return tree;
}

juce::MemoryBlock legacyXmlBlob(const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream output(block, false);
    output.writeInt(0x21324356); // "VC2!"
    output.writeInt(static_cast<int>(text.getNumBytesAsUTF8()));
    output << text;
    return block;
}

juce::MemoryBlock encoded(juce::AudioFormat& format, int channels, int samples, int bits)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(c, i, 0.5f * std::sin(0.05f * float(i) * float(c + 1)) - 0.25f);
    juce::MemoryBlock bytes;
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(
        new juce::MemoryOutputStream(bytes, false), 48000, unsigned(channels), bits, {}, 0));
    if (writer == nullptr)
        return {};
    writer->writeFromAudioSampleBuffer(buffer, 0, samples);
    writer.reset();
    return bytes;
}
// JUCE's writer draws each stream's serial number at random; the seeds are the same on every run.
juce::MemoryBlock withSerial(const juce::MemoryBlock& ogg, std::uint32_t serial)
{
    const auto* data = static_cast<const std::uint8_t*>(ogg.getData());
    std::vector<std::uint8_t> bytes(data, data + ogg.getSize());
    zv::test::rewriteOggPages(bytes, serial);
    return {bytes.data(), bytes.size()};
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: corvane-fuzz-seeds FOLDER\n";
        return 2;
    }
    const juce::File root = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    const auto states = root.getChildFile("state");
    const auto audio = root.getChildFile("audio");
    if (states.createDirectory().failed() || audio.createDirectory().failed())
        return 1;

    bool ok = save(states.getChildFile("numbers"), bytesOf(state(false)))
              && save(states.getChildFile("text numbers"), bytesOf(state(true)))
              && save(states.getChildFile("legacy xml"), legacyXmlBlob(state(false).toXmlString()));

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const struct
    {
        juce::AudioFormat& format;
        int channels;
        int bits;
    } files[] = {
        {wav, 1, 8},
        {wav, 2, 16},
        {wav, 1, 24},
        {wav, 2, 32},
        {aiff, 2, 16},
        {aiff, 1, 24},
        {flac, 2, 16},
        {flac, 1, 24},
        {ogg, 2, 16},
        // 5.1: a WAV channel mask, and a FLAC file's order for six channels.
        {wav, 6, 16},
        {flac, 6, 16},
    };
    for (const auto& f : files)
    {
        auto bytes = encoded(f.format, f.channels, 300, f.bits);
        if (&f.format == &ogg)
            bytes = withSerial(bytes, 1);
        const auto name = juce::String(f.channels) + "ch " + juce::String(f.bits) + " bit"
                          + f.format.getFileExtensions()[0];
        ok = ok && bytes.getSize() > 0 && save(audio.getChildFile(name), bytes);
    }
    // Chained Ogg streams: two links of one layout, whose headers the fuzzer may tell apart, and a
    // stereo link followed by a mono one.
    for (const int secondChannels : {2, 1})
    {
        auto chain = withSerial(encoded(ogg, 2, 300, 16), 1);
        const auto second = withSerial(encoded(ogg, secondChannels, 300, 16), 2);
        chain.append(second.getData(), second.getSize());
        ok = ok && save(audio.getChildFile("2ch then " + juce::String(secondChannels) + "ch 16 bit.ogg"), chain);
    }
    return ok ? 0 : 1;
}
