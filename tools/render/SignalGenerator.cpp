/*
 * Generates a render's input without a file: a sine, an exponential sweep, a bass riff or silence,
 * chosen by the text after "gen:". create checks the rate, the channel count and the length, then
 * builds the chosen kind. read computes channel 0 one sample at a time from a running position and
 * copies it into every other channel, so all channels carry the same signal. Each sample depends
 * only on its index, so the block size does not change the result.
 */
#include "render/SignalGenerator.h"

#include "core/PlainDecimal.h"

#include <algorithm>
#include <cmath>

namespace zv::corvane::tools
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
const std::string prefix = "gen:";
} // namespace

bool SignalGenerator::isGeneratorName(const std::string& input)
{
    // An rfind anchored at 0 tests whether the input starts with the prefix.
    return input.rfind(prefix, 0) == 0;
}

SignalGenerator::SignalGenerator(Kind kind_, double rate_, int channels_, std::int64_t length_,
                                 double frequency_)
    : kind(kind_), rate(rate_), channels(channels_), length(length_), frequency(frequency_),
      order(ChannelOrder::generated(channels_))
{
}

std::unique_ptr<SignalGenerator> SignalGenerator::create(const std::string& input, double sampleRate,
                                                         int channels, double seconds, std::string& error)
{
    // Written as a negation so that a NaN rate is refused as well.
    if (!(sampleRate >= 1.0) || channels < 1)
    {
        error = "generated input needs a sample rate and at least one channel";
        return nullptr;
    }
    // Rounded: 10 s at 48000 Hz gives 480000 samples. The bound also refuses NaN and keeps the
    // int64 cast exact.
    const double samples = std::round(seconds * sampleRate);
    if (!(samples >= 1.0 && samples < 9.0e15))
    {
        error = "generated input would be " + std::to_string(samples) + " samples long";
        return nullptr;
    }
    const auto length = static_cast<std::int64_t>(samples);
    // Expects a name that already passed isGeneratorName; only the part after "gen:" is compared.
    const std::string kind = input.substr(prefix.size());

    auto make = [&](Kind k, double frequency = 0.0) {
        return std::unique_ptr<SignalGenerator>(new SignalGenerator(k, sampleRate, channels, length, frequency));
    };
    if (kind == "silence")
        return make(Kind::silence);
    if (kind == "sweep")
        return make(Kind::sweep);
    if (kind == "bassline")
        return make(Kind::bassline);
    if (kind == "sine" || kind.rfind("sine:", 0) == 0)
    {
        double frequency = 100.0;
        if (kind != "sine")
        {
            // Read as every number of the command line is: "gen:sine:", "gen:sine: 100" and
            // "gen:sine:0x40" name no frequency.
            const std::string text = kind.substr(5);
            const auto value = zv::xq::plainDecimalValue(
                juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
            frequency = value.value_or(0.0);
            if (!(frequency > 0.0) || frequency >= sampleRate / 2.0)
            {
                error = "gen:sine needs a frequency above 0 and below half the sample rate, not '"
                        + text + "'";
                return nullptr;
            }
        }
        return make(Kind::sine, frequency);
    }

    error = "unknown generator '" + input + "' (gen:sine[:HZ], gen:sweep, gen:bassline, gen:silence)";
    return nullptr;
}

bool SignalGenerator::read(juce::AudioBuffer<float>& block, int numSamples, std::string& error)
{
    // Checked before anything is written, so a refused read leaves the block and the position
    // unchanged, and the samples read in total never exceed length.
    if (numSamples < 0 || numSamples > block.getNumSamples() || block.getNumChannels() != channels
        || numSamples > length - position)
    {
        error = "read past the end of the generated input";
        return false;
    }
    float* out = block.getWritePointer(0);
    for (int i = 0; i < numSamples; ++i)
        out[i] = static_cast<float>(sampleAt(position + i));
    // Channel 0 is copied into every other channel.
    for (int c = 1; c < channels; ++c)
        block.copyFrom(c, 0, block, 0, 0, numSamples);
    position += numSamples;
    return true;
}

double SignalGenerator::sampleAt(std::int64_t i) const
{
    switch (kind)
    {
    case Kind::sine:
        // An amplitude of 0.25, about -12 dBFS.
        return 0.25 * std::sin(twoPi * frequency * static_cast<double>(i) / rate);
    case Kind::sweep:
        return sweep(i);
    case Kind::bassline:
        return bassline(i);
    case Kind::silence:
        break;
    }
    return 0.0;
}

double SignalGenerator::sweep(std::int64_t i) const
{
    // Exponential sweep from 20 Hz to 20 kHz (or just below Nyquist) over the whole length.
    const double f0 = 20.0;
    // At 44100 Hz the top frequency is 0.45 × 44100 = 19845 Hz, below Nyquist.
    const double f1 = std::min(20000.0, 0.45 * rate);
    const double duration = static_cast<double>(length) / rate;
    const double k = std::log(f1 / f0);
    const double t = static_cast<double>(i) / rate;
    // The phase is the integral of the frequency f0·exp(t·k/duration), which is 20 Hz at t = 0 and
    // f1 at t = duration.
    const double phase = twoPi * f0 * duration / k * (std::exp(t * k / duration) - 1.0);
    return 0.25 * std::sin(phase);
}

double SignalGenerator::bassline(std::int64_t i) const
{
    // Eighth notes at 120 BPM over a two-bar riff in E; each note has partials 2 to 10 at 1/k and
    // a fundamental at a tenth of the second partial, every fourth note with none at all.
    static const double notes[] = {41.20, 41.20, 49.00, 55.00, 41.20, 73.42, 65.41, 55.00,
                                   36.71, 36.71, 43.65, 49.00, 55.00, 49.00, 43.65, 38.89};
    const double noteLength = 0.25;
    // 0.25 s at 48000 Hz gives 12000 samples per note; the minimum of 1 avoids a division by zero
    // at very low rates.
    const auto samplesPerNote = std::max<std::int64_t>(1, static_cast<std::int64_t>(noteLength * rate));

    const std::int64_t note = i / samplesPerNote;
    const double f = notes[note % 16];
    const double t = static_cast<double>(i - note * samplesPerNote) / rate;
    // 4 ms linear ramps at both ends of each note, multiplied by a decay with a 0.18 s time
    // constant; the envelope starts at 0.
    const double envelope = std::min({1.0, t / 0.004, (noteLength - t) / 0.004}) * std::exp(-t / 0.18);
    // Notes 3, 7, 11 and 15 of the riff have no fundamental. Partials at or above 0.45 of the rate
    // are skipped, so none reaches Nyquist.
    double v = (note % 4 == 3) ? 0.0 : 0.05 * std::sin(twoPi * f * t);
    for (int k = 2; k <= 10; ++k)
        if (f * k < rate * 0.45)
            v += (1.0 / k) * std::sin(twoPi * f * k * t);
    return 0.35 * envelope * v;
}

} // namespace zv::corvane::tools
