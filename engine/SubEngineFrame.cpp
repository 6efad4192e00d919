// The per-hop processing of SubEngine, stage by stage.
#include "SubEngine.h"

#include "PeakSearch.h"
#include "SubEngineState.h"

#include <algorithm>
#include <cmath>

namespace zv::corvane::v1
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double two_pi = 2.0 * pi;

// A bin of zero magnitude has no phase: it adds nothing to a phase estimate.
std::complex<double> unit_phasor(std::complex<double> x) noexcept
{
    const double magnitude = std::abs(x);
    return magnitude > 0.0 ? x / magnitude : std::complex<double>{};
}
} // namespace

void SubEngine::process_frame(FrameSet& frame) noexcept
{
    auto& s = *state_;
    const std::size_t channels = s.channel_states.size();
    if (channels == 0 || frame.size() != channels)
        return;

    double sum = 0.0;
    for (const auto& channel : frame)
        for (double v : channel)
            sum += v * v;
    s.frame_rms = static_cast<float>(std::sqrt(sum / static_cast<double>(channels * s.hop_size)));

    if (!analyse_channels_(frame) || !find_candidates_())
        return;
    const bool cepstrum_ready = prepare_cepstrum_();
    // This frame's spectrum is the next one's predecessor. Nothing after the cepstrum reads the
    // mixed spectrum, and the next frame clears it, so the two buffers can simply trade places.
    if (s.previous_spectrum.size() == s.mixed_spectrum.size())
        s.previous_spectrum.swap(s.mixed_spectrum);
    else
        s.previous_spectrum.assign(s.mixed_spectrum.begin(), s.mixed_spectrum.end());
    if (!cepstrum_ready)
        return;

    write_levels_();
}

bool SubEngine::analyse_channels_(const FrameSet& frame) noexcept
{
    auto& s = *state_;
    const std::size_t hop = s.hop_size;

    for (std::size_t c = 0; c < s.channel_states.size(); ++c)
    {
        auto& channel = s.channel_states[c];
        const auto& input = frame[c];
        if (s.analysis_buffer.size() != s.fft_size || input.size() != hop)
            return false;

        // The channel's last four hops in time order, windowed on the way in.
        double* out = s.analysis_buffer.data();
        const double* w = s.window.data();
        for (const auto& previous : channel.history.frames)
        {
            for (std::size_t i = 0; i < hop; ++i)
                out[i] = previous[i] * w[i];
            out += hop;
            w += hop;
        }
        for (std::size_t i = 0; i < hop; ++i)
            out[i] = input[i] * w[i];

        channel.history.rotate();
        std::copy(input.begin(), input.end(), channel.history.newest().begin());

        if (!s.analysis_fft.forward(s.analysis_buffer, channel.spectrum))
            return false;
    }

    // The weights glide across the bins from the old weight towards the new one.
    std::fill(s.mixed_spectrum.begin(), s.mixed_spectrum.end(), std::complex<double>{});
    for (std::size_t c = 0; c < s.channel_states.size(); ++c)
    {
        auto& ramp = s.channel_weight_ramp[c];
        const auto& spectrum = s.channel_states[c].spectrum;
        if (spectrum.size() == s.mixed_spectrum.size())
        {
            auto* mixed = s.mixed_spectrum.data();
            if (ramp.current == ramp.target)
            {
                const double weight = ramp.current;
                for (std::size_t k = 0; k < spectrum.size(); ++k)
                    mixed[k] += weight * spectrum[k];
            }
            else
            {
                const double length = static_cast<double>(spectrum.size());
                for (std::size_t k = 0; k < spectrum.size(); ++k)
                    mixed[k] += ramp.at(static_cast<double>(k), length) * spectrum[k];
            }
        }
        ramp.advance();
    }
    return true;
}

bool SubEngine::find_candidates_() noexcept
{
    auto& s = *state_;
    s.candidates.clear();
    if (s.mixed_spectrum.size() != s.num_bins)
        return false;

    const auto threshold =
        static_cast<float>(s.picker.peak_threshold * static_cast<double>(static_cast<float>(s.frame_rms)));

    // Only the searched bins are ever read: refine and measure just those.
    const std::size_t searched = s.peak_bins;
    const auto& x = s.mixed_spectrum;
    for (std::size_t k = 0; k < searched; ++k)
        s.bin_frequency[k] = static_cast<double>(k) * s.bin_width;
    if (!s.previous_spectrum.empty())
    {
        const double scale = s.bin_width * static_cast<double>(s.overlap_factor) / two_pi;
        for (std::size_t k = 0; k < searched; ++k)
        {
            const auto& previous = s.previous_spectrum[k];
            double d = std::fmod(std::atan2(x[k].imag(), x[k].real())
                                     - std::atan2(previous.imag(), previous.real()) - s.phase_advance[k],
                                 two_pi);
            if (d < 0.0)
                d += two_pi;
            if (d >= pi)
                d -= two_pi;
            s.bin_frequency[k] += d * scale;
        }
    }
    for (std::size_t k = 0; k < searched; ++k)
        s.magnitude[k] = std::hypot(x[k].real(), x[k].imag());

    PeakSearch::for_each_peak(s.magnitude.data(), searched,
                              [this, threshold](std::size_t p) { examine_peak_(p, threshold); });

    return true;
}

void SubEngine::examine_peak_(std::size_t p, float threshold) noexcept
{
    auto& s = *state_;
    const auto& m = s.magnitude;
    const auto& x = s.mixed_spectrum;
    const double peak = m[p];
    if (!std::isfinite(peak))
        return;

    const auto [left, right] = PeakSearch::valleys(m.data(), s.peak_bins, p);
    if (!(peak - std::max(left, right) >= s.peak_prominence))
        return;

    const double f = s.bin_frequency[p];
    if (f < 10.0)
        return;

    const double width = s.bin_width;
    const std::size_t base = static_cast<double>(p) * width > f ? p - 1 : p;
    const double delta = (f - static_cast<double>(base) * width) / width;

    // The two neighbouring bins' phases referred to the frame centre: odd bins flip sign.
    const std::complex<double> a = base % 2 == 0 ? x[base] : -x[base];
    const std::complex<double> b = base % 2 == 0 ? -x[base + 1] : x[base + 1];
    const std::complex<double> weighted = (1.0 - delta) * unit_phasor(a) + delta * unit_phasor(b);
    const double phi = std::atan2(weighted.imag(), weighted.real());

    double m0, m1, m2;
    if (std::abs(x[base]) > std::abs(x[base + 1]))
    {
        m0 = std::abs(x[base - 1]);
        m1 = std::abs(x[base]);
        m2 = std::abs(x[base + 1]);
    }
    else
    {
        m0 = std::abs(x[base]);
        m1 = std::abs(x[base + 1]);
        m2 = std::abs(x[base + 2]);
    }
    const double interpolated = m1 - (m2 - m0) * (m2 - m0) / (4.0 * (m0 - 2.0 * m1 + m2));
    const double amplitude = 2.0 * interpolated / static_cast<double>(s.fft_size);
    if (!(amplitude > static_cast<double>(threshold)))
        return;

    // Refer the phase to the sine convention at sample H of the analysis frame.
    const double phase = phi
                         - pi * (static_cast<double>(base) + delta)
                               * (1.0 - 2.0 / static_cast<double>(s.overlap_factor))
                         + pi / 2.0;
    if (!std::isfinite(amplitude) || !std::isfinite(phase))
        return;
    s.candidates.push_back({f, phase, amplitude});
}

bool SubEngine::prepare_cepstrum_() noexcept
{
    auto& s = *state_;
    auto& picker = s.picker;
    auto& buffer = picker.cepstrum_buffer;
    const std::size_t size = buffer.size();
    const std::size_t bins = std::min<std::size_t>(picker.cepstrum_bins, s.mixed_spectrum.size());

    std::fill(buffer.begin(), buffer.end(), 0.0);
    for (std::size_t k = 0; k < bins; ++k)
        buffer[k] = std::log(std::abs(s.mixed_spectrum[k]));
    for (std::size_t j = 1; j < bins; ++j)
        buffer[size - j] = buffer[j];
    return picker.cepstrum_fft.forward(buffer, picker.cepstrum_spectrum);
}

void SubEngine::write_levels_() noexcept
{
    auto& s = *state_;
    const auto pair_of = [](const LevelMeter& meter) {
        return LevelPair{static_cast<float>(meter.rms()), static_cast<float>(meter.peak())};
    };
    for (std::size_t i = 0; i < 3; ++i)
        s.levels.subs[i] = pair_of(s.sub_meter[i]);
    for (std::size_t c = 0; c < s.channel_states.size() && c < max_channels; ++c)
    {
        const auto& channel = s.channel_states[c];
        s.levels.saturation[c] = pair_of(channel.saturation_meter);
        s.levels.original[c] = pair_of(channel.original_meter);
        s.levels.output[c] = pair_of(channel.output_meter);
    }
}

} // namespace zv::corvane::v1
