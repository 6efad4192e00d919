#include "render/SignalGenerator.h"

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdlib>

namespace zv::corvane::tools
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
const std::string prefix = "gen:";

void copyFirstChannelToAll(juce::AudioBuffer<float>& buffer)
{
    for (int c = 1; c < buffer.getNumChannels(); ++c)
        buffer.copyFrom(c, 0, buffer, 0, 0, buffer.getNumSamples());
}
} // namespace

bool SignalGenerator::isGeneratorName(const std::string& input)
{
    return input.rfind(prefix, 0) == 0;
}

std::optional<juce::AudioBuffer<float>> SignalGenerator::generate(const std::string& input,
                                                                  double sampleRate, int channels,
                                                                  double seconds, std::string& error)
{
    const std::string kind = input.substr(prefix.size());
    const double length = std::round(seconds * sampleRate);
    if (length < 1.0 || length > static_cast<double>(std::numeric_limits<int>::max()))
    {
        error = "generated input would be " + std::to_string(length) + " samples long";
        return std::nullopt;
    }
    juce::AudioBuffer<float> buffer(channels, static_cast<int>(length));
    buffer.clear();

    if (kind == "silence")
        return buffer;
    if (kind == "sweep")
    {
        sweep(buffer, sampleRate);
        return buffer;
    }
    if (kind == "bassline")
    {
        bassline(buffer, sampleRate);
        return buffer;
    }
    if (kind == "sine" || kind.rfind("sine:", 0) == 0)
    {
        double frequency = 100.0;
        if (kind.size() > 5)
        {
            const std::string text = kind.substr(5);
            char* end = nullptr;
            errno = 0;
            frequency = std::strtod(text.c_str(), &end);
            if (errno != 0 || end == nullptr || *end != '\0' || !(frequency > 0.0)
                || frequency >= sampleRate / 2.0)
            {
                error = "gen:sine needs a frequency above 0 and below half the sample rate, not '"
                        + text + "'";
                return std::nullopt;
            }
        }
        sine(buffer, sampleRate, frequency);
        return buffer;
    }

    error = "unknown generator '" + input + "' (gen:sine[:HZ], gen:sweep, gen:bassline, gen:silence)";
    return std::nullopt;
}

void SignalGenerator::sine(juce::AudioBuffer<float>& buffer, double sampleRate, double frequency)
{
    float* out = buffer.getWritePointer(0);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        out[i] = static_cast<float>(0.25 * std::sin(twoPi * frequency * i / sampleRate));
    copyFirstChannelToAll(buffer);
}

void SignalGenerator::sweep(juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // Exponential sweep from 20 Hz to 20 kHz (or just below Nyquist) over the whole length.
    const double f0 = 20.0;
    const double f1 = std::min(20000.0, 0.45 * sampleRate);
    const double duration = buffer.getNumSamples() / sampleRate;
    const double k = std::log(f1 / f0);
    float* out = buffer.getWritePointer(0);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = i / sampleRate;
        const double phase = twoPi * f0 * duration / k * (std::exp(t * k / duration) - 1.0);
        out[i] = static_cast<float>(0.25 * std::sin(phase));
    }
    copyFirstChannelToAll(buffer);
}

void SignalGenerator::bassline(juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // Eighth notes at 120 BPM over a two-bar riff in E; each note has partials 2 to 10 at 1/k and
    // a fundamental at a tenth of the second partial, every fourth note with none at all.
    static const double notes[] = {41.20, 41.20, 49.00, 55.00, 41.20, 73.42, 65.41, 55.00,
                                   36.71, 36.71, 43.65, 49.00, 55.00, 49.00, 43.65, 38.89};
    const double noteLength = 0.25;
    const int samplesPerNote = static_cast<int>(noteLength * sampleRate);
    float* out = buffer.getWritePointer(0);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const int note = i / samplesPerNote;
        const double f = notes[note % 16];
        const double t = (i - note * samplesPerNote) / sampleRate;
        const double envelope = std::min({1.0, t / 0.004, (noteLength - t) / 0.004}) * std::exp(-t / 0.18);
        double v = (note % 4 == 3) ? 0.0 : 0.05 * std::sin(twoPi * f * t);
        for (int k = 2; k <= 10; ++k)
            if (f * k < sampleRate * 0.45)
                v += (1.0 / k) * std::sin(twoPi * f * k * t);
        out[i] = static_cast<float>(0.35 * envelope * v);
    }
    copyFirstChannelToAll(buffer);
}

} // namespace zv::corvane::tools
