// Where a render's input comes from, a block at a time: memory never grows with the input's
// length.
#pragma once

#include "render/ChannelOrder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <string>

namespace zv::corvane::tools
{

class SampleSource
{
public:
    virtual ~SampleSource() = default;

    virtual int numChannels() const = 0;
    virtual double sampleRate() const = 0;
    virtual std::int64_t lengthInSamples() const = 0;
    // The speaker each channel feeds, as the input says it.
    virtual const ChannelOrder& channelOrder() const = 0;

    // The next numSamples samples into the start of block (which has numChannels() channels and
    // room for them), each channel at its place in channelOrder().layout(); false, with a
    // one-line message in `error`, when they cannot be had.
    virtual bool read(juce::AudioBuffer<float>& block, int numSamples, std::string& error) = 0;
};

} // namespace zv::corvane::tools
