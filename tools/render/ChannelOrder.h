// Which speaker each channel of a render's input feeds, in the input's own channel order, as the
// file or its format says it. The plug-in puts the subs into the LFE channel only, so a file's
// layout is taken from what the file states, never guessed from its channel count alone.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

namespace zv::corvane::tools
{

class ChannelOrder
{
public:
    using Speaker = juce::AudioChannelSet::ChannelType;

    // A WAVE_FORMAT_EXTENSIBLE channel mask: its set bits name the speakers of the channels, in
    // the order of the bits. A mask that does not name one of the 18 speakers for every channel
    // (0 among them: "no speaker positions") leaves them all without one, from three channels on.
    // `maskName` says where the mask was found ("its WAV channel mask").
    static ChannelOrder fromWavMask(juce::uint32 mask, int channels, const std::string& fileName,
                                    const std::string& maskName);
    // The order a format fixes for a channel count, where the file names none: WAV without a mask
    // and FLAC share one (the WAV default order), Ogg Vorbis has its own. Neither defines more
    // than eight channels. `kind` names the file's kind ("FLAC file").
    static ChannelOrder standard(int channels, const std::string& fileName,
                                 const std::string& kind);
    static ChannelOrder vorbis(int channels, const std::string& fileName);
    // AIFF: mono and stereo as they stand; from three channels on none, as the file's own layout
    // chunk is not read and AIFF's own channel orders are not the WAV ones.
    static ChannelOrder aiff(int channels, const std::string& fileName);
    // Generated input: the same signal in every channel, in a layout with an LFE channel from three
    // channels on, so that any count up to 16 renders.
    static ChannelOrder generated(int channels);

    int size() const { return static_cast<int>(speakers.size()); }
    // The layout the plug-in runs in. A channel set keeps its channels in the order of their
    // types, which is the WAV order: a channel of the input goes to position(i) of it.
    juce::AudioChannelSet layout() const;
    int position(int channel) const;
    // The speakers in the layout's order: "FL FR FC LFE BL BR".
    std::string layoutNames() const;
    // What the input says, for messages: "'quad.wav' has FL FR BL BR (its WAV channel mask 0x33)".
    const std::string& description() const { return describedAs; }

private:
    // Neither the standard nor the Vorbis order goes past eight channels.
    static constexpr int maxDefinedCount = 8;

    ChannelOrder(std::vector<Speaker> speakers, std::string description);
    static ChannelOrder withoutSpeakers(int channels, const std::string& description);
    // Channel counts up to maxDefinedCount in the order the table gives for each.
    static ChannelOrder inOrder(const std::vector<Speaker> (&orders)[maxDefinedCount + 1],
                                int channels, const std::string& fileName,
                                const std::string& orderName);

    std::vector<Speaker> speakers;
    std::string describedAs;
};

} // namespace zv::corvane::tools
