/*
 * Builds ChannelOrder values, each a list of speaker types with one entry per input channel plus a
 * description for messages. The factories read a WAV channel mask bit by bit or pick a row from a
 * format's fixed table by channel count. When a count or mask names no speaker for every channel,
 * they fall back to withoutSpeakers, which uses unnamed discrete channels. layout() turns the list
 * into a JUCE channel set, and position() finds where each input channel lands in that set. Every
 * description spells the speakers through names(), using the WAV abbreviations below.
 */
#include "render/ChannelOrder.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

namespace zv::corvane::tools
{
namespace
{
using Set = juce::AudioChannelSet;

// The speakers of a WAV channel mask, bit by bit; a channel set's types are these bits plus one.
constexpr int wavSpeakers = 18;
// Indexed by mask bit, so each entry is also the name of channel type bit + 1.
const char* const wavSpeakerNames[wavSpeakers] = {"FL",  "FR",  "FC",  "LFE", "BL",  "BR",
                                                  "FLC", "FRC", "BC",  "SL",  "SR",  "TC",
                                                  "TFL", "TFC", "TFR", "TBL", "TBC", "TBR"};

Set::ChannelType speakerOfBit(int bit)
{
    // Bit 0 gives type 1 and bit 3 gives type 4, which the table names "LFE"; this holds only
    // while the JUCE types keep the WAV mask's order.
    return static_cast<Set::ChannelType>(bit + 1);
}

constexpr auto FL = Set::left, FR = Set::right, FC = Set::centre, LFE = Set::LFE,
               BL = Set::leftSurround, BR = Set::rightSurround, BC = Set::centreSurround,
               SL = Set::leftSurroundSide, SR = Set::rightSurroundSide;

template <typename Speakers> std::string names(const Speakers& speakers)
{
    std::string text;
    for (const auto speaker : speakers)
    {
        // Types outside 1 to 18, such as the discrete channels from withoutSpeakers, print as "?"
        // rather than indexing past the table.
        const int bit = static_cast<int>(speaker) - 1;
        text += (text.empty() ? "" : " ") +
                std::string(bit >= 0 && bit < wavSpeakers ? wavSpeakerNames[bit] : "?");
    }
    return text;
}

std::string quoted(const std::string& name)
{
    return "'" + name + "'";
}

std::string hex(juce::uint32 value)
{
    char text[16];
    // "0x" plus at most eight hex digits and the terminator fits in the 16 bytes.
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned int>(value));
    return text;
}
} // namespace

ChannelOrder::ChannelOrder(std::vector<Speaker> speakers_, std::string description)
    : speakers(std::move(speakers_)), describedAs(std::move(description))
{
}

ChannelOrder ChannelOrder::withoutSpeakers(int channels, const std::string& description)
{
    std::vector<Speaker> discrete;
    // Discrete channel types carry no speaker, so the layout built from them has no LFE channel
    // for the plug-in to use.
    for (int i = 0; i < channels; ++i)
        discrete.push_back(static_cast<Speaker>(Set::discreteChannel0 + i));
    return {std::move(discrete), description};
}

ChannelOrder ChannelOrder::fromWavMask(juce::uint32 mask, int channels, const std::string& fileName,
                                       const std::string& maskName)
{
    // Mono and stereo play alike whatever a mask says: the plug-in has no LFE channel for them.
    if (channels <= 2)
        return standard(channels, fileName, "WAV file");
    // Set bits are taken from the lowest up, which is the order the channels appear in the file:
    // mask 0x33 sets bits 0, 1, 4 and 5 and gives FL FR BL BR.
    std::vector<Speaker> speakers;
    for (int bit = 0; bit < wavSpeakers; ++bit)
        if ((mask >> bit) & 1u)
            speakers.push_back(speakerOfBit(bit));
    const auto text = maskName + " " + hex(mask);
    // For a 4-channel file, mask 0x33 is accepted. Mask 0 yields no speakers for 3 channels, and
    // any bit from 18 up is a speaker with no name here; either case drops every position.
    if (static_cast<int>(speakers.size()) != channels || (mask >> wavSpeakers) != 0)
        return withoutSpeakers(channels, quoted(fileName) + " has " + std::to_string(channels) +
                                             " channels without speaker positions (" + text +
                                             " does not name one speaker for each)");
    return {speakers, quoted(fileName) + " has " + names(speakers) + " (" + text + ")"};
}

ChannelOrder ChannelOrder::inOrder(const std::vector<Speaker> (&orders)[maxDefinedCount + 1],
                                   int channels, const std::string& fileName,
                                   const std::string& orderName)
{
    // Counts above eight are the only ones rejected here, so callers must not pass a negative
    // count, which would index before the table.
    if (channels > maxDefinedCount)
        return withoutSpeakers(channels, quoted(fileName) + " has " + std::to_string(channels) +
                                             " channels without speaker positions (" + orderName +
                                             " goes up to " + std::to_string(maxDefinedCount) +
                                             " channels)");
    // The row index is the channel count: 6 picks the 5.1 row of the table passed in.
    const auto& speakers = orders[channels];
    return {speakers, quoted(fileName) + " has " + names(speakers) + " (" + orderName + " for " +
                          std::to_string(channels) + " channels)"};
}

ChannelOrder ChannelOrder::standard(int channels, const std::string& fileName,
                                    const std::string& kind)
{
    // The WAVE_FORMAT_EXTENSIBLE default orders, which the FLAC format takes over.
    static const std::vector<Speaker> orders[maxDefinedCount + 1] = {
        {},
        {FC},
        {FL, FR},
        {FL, FR, FC},
        {FL, FR, BL, BR},
        {FL, FR, FC, BL, BR},
        {FL, FR, FC, LFE, BL, BR},
        {FL, FR, FC, LFE, BC, SL, SR},
        {FL, FR, FC, LFE, BL, BR, SL, SR},
    };
    return inOrder(orders, channels, fileName, "the standard order of a " + kind);
}

ChannelOrder ChannelOrder::vorbis(int channels, const std::string& fileName)
{
    // Vorbis I's channel orders: the centre second and the LFE last.
    static const std::vector<Speaker> orders[maxDefinedCount + 1] = {
        {},
        {FC},
        {FL, FR},
        {FL, FC, FR},
        {FL, FR, BL, BR},
        {FL, FC, FR, BL, BR},
        {FL, FC, FR, BL, BR, LFE},
        {FL, FC, FR, SL, SR, BC, LFE},
        {FL, FC, FR, SL, SR, BL, BR, LFE},
    };
    return inOrder(orders, channels, fileName, "the Ogg Vorbis order");
}

ChannelOrder ChannelOrder::aiff(int channels, const std::string& fileName)
{
    if (channels <= 2)
        return standard(channels, fileName, "file in AIFF");
    return withoutSpeakers(channels, quoted(fileName) + " has " + std::to_string(channels) +
                                         " channels without speaker positions (AIFF states none "
                                         "that is read here: write the file as WAV with a "
                                         "channel mask)");
}

ChannelOrder ChannelOrder::generated(int channels)
{
    // 2.1, 3.1, 4.1, 5.1, 6.1, 7.1, then 7.1 with height channels (7.1.2 at ten, 7.1.4 at twelve)
    // and the rest of the WAV speakers: every one a speaker a WAV channel mask can name.
    static const std::vector<Speaker> layouts[maxDefinedCount + 1] = {
        {},
        {FC},
        {FL, FR},
        {FL, FR, LFE},
        {FL, FR, FC, LFE},
        {FL, FR, FC, LFE, BC},
        {FL, FR, FC, LFE, BL, BR},
        {FL, FR, FC, LFE, BC, SL, SR},
        {FL, FR, FC, LFE, BL, BR, SL, SR},
    };
    static const Speaker beyondEight[] = {Set::topFrontLeft,
                                          Set::topFrontRight,
                                          Set::topRearLeft,
                                          Set::topRearRight,
                                          Set::leftCentre,
                                          Set::rightCentre,
                                          BC,
                                          Set::topMiddle};
    // Up to 8 + 8 = 16 channels get speakers; a negative count becomes zero discrete channels.
    if (channels < 0 || channels > maxDefinedCount + static_cast<int>(std::size(beyondEight)))
        return withoutSpeakers(std::max(channels, 0),
                               "the generated input has " + std::to_string(channels) + " channels");
    // For ten channels, the 7.1 row is followed by beyondEight[0] and [1], the top front pair,
    // giving 7.1.2.
    std::vector<Speaker> speakers = layouts[std::min(channels, maxDefinedCount)];
    for (int i = maxDefinedCount; i < channels; ++i)
        speakers.push_back(beyondEight[i - maxDefinedCount]);
    return {speakers, "the generated input has " + names(speakers)};
}

juce::AudioChannelSet ChannelOrder::layout() const
{
    juce::AudioChannelSet set;
    // The set keeps channels in type order, not in the order they are added, so for some inputs
    // the layout differs from the speakers list.
    for (const auto speaker : speakers)
        set.addChannel(speaker);
    return set;
}

std::string ChannelOrder::layoutNames() const
{
    // Lists the speakers in the layout's type order, which for Vorbis differs from the file's own
    // order.
    return names(layout().getChannelTypes());
}

int ChannelOrder::position(int channel) const
{
    // Vorbis with three channels is FL FC FR; in the set, sorted by type, FL FR FC, channel 1 (FC)
    // lands at index 2. at() throws for a channel past the list.
    return layout().getChannelIndexForType(speakers.at(static_cast<std::size_t>(channel)));
}

} // namespace zv::corvane::tools
