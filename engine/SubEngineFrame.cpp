// The per-hop processing of SubEngine, stage by stage.
#include "SubEngine.h"

#include "PeakSearch.h"
#include "SaturationStage.h"
#include "StageTimer.h"
#include "SubEngineState.h"
#include "VectorMath.h"
#include "WideLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
// True when no value is a NaN or an infinity (all exponent bits set), checked on the bits so that
// the loop vectorises.
CORVANE_WIDE_LOOP bool all_finite(const double* values, std::size_t count) noexcept
{
    constexpr std::uint64_t exponent = 0x7ff0000000000000ull;
    std::uint64_t non_finite = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        std::uint64_t bits;
        std::memcpy(&bits, values + i, sizeof bits);
        non_finite |= (bits & exponent) == exponent;
    }
    return non_finite == 0;
}

bool all_finite(const std::vector<double>& values) noexcept
{
    return all_finite(values.data(), values.size());
}

// Multiplies a hop by a ramp; the hop's length is a power of two (see Ramp::increment). The
// counters are 32-bit so that their conversion to double vectorises.
CORVANE_WIDE_LOOP void ramp_loop(double* __restrict x, std::size_t count, double current, double step) noexcept
{
    const auto length = static_cast<std::int32_t>(count);
    if (step == 0.0)
    {
        for (std::int32_t n = 0; n < length; ++n)
            x[n] *= current;
        return;
    }
    for (std::int32_t n = 0; n < length; ++n)
        x[n] *= current + static_cast<double>(n) * step;
}

void apply_ramp(double* __restrict x, std::size_t count, const Ramp& ramp, double inverse) noexcept
{
    ramp_loop(x, count, ramp.current, ramp.increment(inverse));
}

// x += y times a ramp, the same way.
CORVANE_WIDE_LOOP void add_ramped_loop(double* __restrict x, const double* __restrict y, std::size_t count,
                                       double current, double step) noexcept
{
    const auto length = static_cast<std::int32_t>(count);
    if (step == 0.0)
    {
        for (std::int32_t n = 0; n < length; ++n)
            x[n] += y[n] * current;
        return;
    }
    for (std::int32_t n = 0; n < length; ++n)
        x[n] += y[n] * (current + static_cast<double>(n) * step);
}

void add_ramped(double* __restrict x, const double* __restrict y, std::size_t count, const Ramp& ramp,
                double inverse) noexcept
{
    add_ramped_loop(x, y, count, ramp.current, ramp.increment(inverse));
}

// Four partial sums side by side: the additions need not wait on each other.
CORVANE_WIDE_LOOP void add_squares(const double* __restrict x, std::size_t count, double* __restrict totals) noexcept
{
    double sums[4] = {totals[0], totals[1], totals[2], totals[3]};
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
        for (std::size_t j = 0; j < 4; ++j)
            sums[j] += x[i + j] * x[i + j];
    for (; i < count; ++i)
        sums[0] += x[i] * x[i];
    for (std::size_t j = 0; j < 4; ++j)
        totals[j] = sums[j];
}

CORVANE_WIDE_LOOP void multiply(double* __restrict out, const double* __restrict a, const double* __restrict b,
                                std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = a[i] * b[i];
}

CORVANE_WIDE_LOOP void add(double* __restrict out, const double* __restrict a, std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] += a[i];
}

// mixed[k] += weight(k) x[k] over interleaved complex values, the weight gliding across the bins
// as Ramp::at has it.
CORVANE_WIDE_LOOP void add_weighted(double* __restrict mixed, const double* __restrict x, std::size_t bins,
                                    double current, double target) noexcept
{
    if (current == target)
    {
        for (std::size_t i = 0; i < 2 * bins; ++i)
            mixed[i] += current * x[i];
        return;
    }
    const double length = static_cast<double>(bins);
    for (std::size_t k = 0; k < bins; ++k)
    {
        const double weight = current + static_cast<double>(k) * (target - current) / length;
        mixed[2 * k] += weight * x[2 * k];
        mixed[2 * k + 1] += weight * x[2 * k + 1];
    }
}

// x[k] := x[k] g[k] w[k] over interleaved complex values.
CORVANE_WIDE_LOOP void shape_spectrum(double* __restrict x, const double* __restrict g, const double* __restrict w,
                                      std::size_t bins) noexcept
{
    for (std::size_t k = 0; k < bins; ++k)
    {
        x[2 * k] = x[2 * k] * g[k] * w[k];
        x[2 * k + 1] = x[2 * k + 1] * g[k] * w[k];
    }
}

// out[n] = first[n] + gain y[n] w[n]
CORVANE_WIDE_LOOP void overlap_first(double* __restrict out, const double* __restrict first, const double* __restrict y,
                                     const double* __restrict w, double gain, std::size_t count) noexcept
{
    for (std::size_t n = 0; n < count; ++n)
        out[n] = first[n] + gain * y[n] * w[n];
}

// accumulator[n] += gain y[n] w[n]
CORVANE_WIDE_LOOP void overlap_add(double* __restrict accumulator, const double* __restrict y,
                                   const double* __restrict w, double gain, std::size_t count) noexcept
{
    for (std::size_t n = 0; n < count; ++n)
        accumulator[n] += gain * y[n] * w[n];
}

} // namespace

void SubEngine::process_frame(FrameSet& frame) noexcept
{
    auto& s = *state_;
    const std::size_t channels = s.channel_states.size();
    if (channels == 0 || frame.size() != channels)
        return;

    StageTimer timer;
    recover_from_non_finite_();

    // The original is delayed as it came in; everything else hears a non-finite sample as
    // silence, or it would spread through a whole transform and every hop it overlaps.
    const FrameSet& analysed = finite_input_(frame);

    double sums[4] = {0.0, 0.0, 0.0, 0.0};
    for (const auto& channel : analysed)
        add_squares(channel.data(), channel.size(), sums);
    const double sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    s.frame_rms = static_cast<float>(std::sqrt(sum / static_cast<double>(channels * s.hop_size)));
    // A non-finite sample stays in the analysis window for four frames and in the overlap-add for
    // three more.
    if (!std::isfinite(s.frame_rms))
        s.recovery_frames = 8;

    if (!analyse_channels_(analysed) || !find_candidates_())
        return;
    timer.mark(0);
    const bool cepstrum_ready = prepare_cepstrum_();
    // This frame's spectrum is the next one's predecessor. Nothing after the cepstrum reads the
    // mixed spectrum, and the next frame clears it, so the two buffers can simply trade places.
    s.bin_phase.swap(s.previous_phase);
    if (s.previous_spectrum.size() == s.mixed_spectrum.size())
        s.previous_spectrum.swap(s.mixed_spectrum);
    else
        s.previous_spectrum.assign(s.mixed_spectrum.begin(), s.mixed_spectrum.end());
    if (!cepstrum_ready)
        return;
    timer.mark(1);

    if (!s.picker.choose(s.chosen, s.candidates) || !render_subs_())
        return;
    timer.mark(2);
    if (!delay_originals_(frame) || !build_low_bands_())
        return;
    timer.mark(3);
    if (!saturate_())
        return;
    timer.mark(4);
    if (!mix_output_(frame))
        return;
    write_levels_();
    timer.mark(5);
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
            multiply(out, previous.data(), w, hop);
            out += hop;
            w += hop;
        }
        multiply(out, input.data(), w, hop);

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
            add_weighted(reinterpret_cast<double*>(s.mixed_spectrum.data()),
                         reinterpret_cast<const double*>(spectrum.data()), spectrum.size(), ramp.current, ramp.target);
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
    const auto* x = reinterpret_cast<const double*>(s.mixed_spectrum.data());
    for (std::size_t k = 0; k < searched; ++k)
        s.bin_frequency[k] = static_cast<double>(k) * s.bin_width;
    VectorMath::phases(x, s.bin_phase.data(), searched, s.arithmetic);
    if (!s.previous_spectrum.empty())
    {
        const double scale = s.bin_width * static_cast<double>(s.overlap_factor) / two_pi;
        for (std::size_t k = 0; k < searched; ++k)
        {
            double d = std::fmod(s.bin_phase[k] - s.previous_phase[k] - s.phase_advance[k], two_pi);
            if (d < 0.0)
                d += two_pi;
            if (d >= pi)
                d -= two_pi;
            s.bin_frequency[k] += d * scale;
        }
    }
    VectorMath::magnitudes(x, s.magnitude.data(), searched, s.arithmetic);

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
    VectorMath::magnitudes(reinterpret_cast<const double*>(s.mixed_spectrum.data()), buffer.data(), bins,
                           s.arithmetic);
    VectorMath::log(buffer.data(), bins, s.arithmetic);
    for (std::size_t j = 1; j < bins; ++j)
        buffer[size - j] = buffer[j];
    return picker.cepstrum_fft.forward(buffer, picker.cepstrum_spectrum);
}

bool SubEngine::render_subs_() noexcept
{
    auto& s = *state_;
    const double rate = static_cast<double>(s.sample_rate);
    const double three_hops = 3.0 * static_cast<double>(s.hop_size);

    // This frame's settings: loudness-matched, glided, one octave down, their phase advanced to
    // the moment, three hops on, at which they will be used.
    std::array<SubFrame, 3> fresh;
    for (int sub = 0; sub < 3; ++sub)
    {
        const ScoredCandidate& chosen = s.chosen[static_cast<std::size_t>(sub)];
        const double p = std::fmod(chosen.phase, two_pi);
        const double m = s.loudness.match(sub, chosen.band_amplitude, chosen.frequency, s.frame_rms);
        const double out = s.loudness.glide(sub, m);
        const double half = chosen.frequency / 2.0;
        fresh[static_cast<std::size_t>(sub)] = {half, p / 2.0 + half * two_pi * three_hops / rate, out};
    }

    // The ring delays every setting by three frames, as long as the original is delayed.
    auto& entry = s.history_ring[s.ring_index];
    const std::array<SubFrame, 3> due = entry;
    entry = fresh;
    s.ring_index = (s.ring_index + 1) % 3;

    double amplitude[3];
    double frequency[3];
    double phase[3];
    for (std::size_t sub = 0; sub < 3; ++sub)
    {
        // With attack, a sub's level also follows the loudest of the frames analysed after it.
        double a = due[sub].amplitude;
        if (a > 0.0)
        {
            double loudest = a;
            for (const auto& later : s.history_ring)
                loudest = std::max(loudest, later[sub].amplitude);
            a = s.attack[sub] * loudest + (1.0 - s.attack[sub]) * a;
        }
        amplitude[sub] = a * s.sub_gain[sub];
        frequency[sub] = due[sub].frequency;
        phase[sub] = due[sub].phase;
    }

    auto& rendered = s.rendered_sub;
    if (rendered[0].size() != rendered[1].size() || rendered[0].size() != rendered[2].size())
        return false;
    ContiguousChirp<double>* const chirps[3] = {&s.chirps[0], &s.chirps[1], &s.chirps[2]};
    double* const spans[3] = {rendered[0].data(), rendered[1].data(), rendered[2].data()};
    if (!ContiguousChirp<double>::render_three(chirps, spans, rendered[0].size(), frequency, phase, amplitude))
        return false;

    for (std::size_t sub = 0; sub < 3; ++sub)
    {
        if (!all_finite(rendered[sub]))
        {
            // A poisoned oscillator starts over rather than staying NaN.
            s.chirps[sub].reset();
            std::fill(rendered[sub].begin(), rendered[sub].end(), 0.0);
        }
        if (!s.sub_meter[sub].process(rendered[sub]))
            return false;
    }
    return true;
}

bool SubEngine::delay_originals_(const FrameSet& frame) noexcept
{
    auto& s = *state_;
    const std::size_t hop = s.hop_size;
    for (std::size_t c = 0; c < s.channel_states.size(); ++c)
    {
        auto& channel = s.channel_states[c];
        if (channel.delay_line.size() != 1 || frame[c].size() != channel.original.size())
            return false;
        auto& line = channel.delay_line[0];
        if (line.size() != 3 * hop || channel.delay_start % hop != 0 || channel.delay_start >= line.size())
            return false;
        // The oldest hop leaves, the input hop takes its place and becomes the newest.
        double* oldest = line.data() + channel.delay_start;
        std::copy_n(oldest, hop, channel.original.begin());
        std::copy(frame[c].begin(), frame[c].end(), oldest);
        channel.delay_start = static_cast<std::uint32_t>((channel.delay_start + hop) % line.size());
    }
    return true;
}

bool SubEngine::build_low_bands_() noexcept
{
    auto& s = *state_;
    auto& filter = s.low_band_filter;
    const std::size_t hop = s.hop_size;
    const double inverse = 1.0 / static_cast<double>(hop);

    // The comb depends on sub C's partial only: one table serves every channel of the frame.
    bool comb_built = false;
    for (std::size_t c = 0; c < s.channel_states.size(); ++c)
    {
        if (s.has_lfe && c == s.lfe_channel)
            continue;
        auto& channel = s.channel_states[c];
        if (!comb_built)
        {
            if (!filter.build_comb(s.chosen[2].frequency, s.chosen[2].amplitude))
                return false;
            comb_built = true;
        }

        auto& spectrum = channel.spectrum;
        if (spectrum.size() != filter.bins || filter.weighting.size() != filter.bins)
            return false;
        shape_spectrum(reinterpret_cast<double*>(spectrum.data()), filter.gain_curve.data(), filter.weighting.data(),
                       spectrum.size());

        if (!s.analysis_fft.inverse_consuming_unscaled(spectrum, s.analysis_buffer))
            return false;

        auto& low_band = channel.low_band;
        if (low_band.size() != hop || s.analysis_buffer.size() != 4 * hop)
            return false;
        // The transform's 1/N is a power of two: folded into the overlap gain, it changes no bit.
        const double gain = channel.overlap_gain * s.analysis_fft.inverse_scale();
        const double* y = s.analysis_buffer.data();
        const double* w = s.window.data();
        auto& overlap = channel.overlap;
        overlap_first(low_band.data(), overlap.frames[0].data(), y, w, gain, hop);
        overlap.rotate();
        std::fill(overlap.newest().begin(), overlap.newest().end(), 0.0);
        for (std::size_t j = 0; j < 3; ++j)
        {
            const std::size_t offset = (j + 1) * hop;
            overlap_add(overlap.frames[j].data(), y + offset, w + offset, gain, hop);
        }

        // The drives feed the low band and the subs into the saturation path.
        apply_ramp(low_band.data(), hop, s.sat_drive_ramp, inverse);
        for (std::size_t sub = 0; sub < 3; ++sub)
        {
            const auto& rendered = s.rendered_sub[sub];
            if (rendered.size() != hop)
                return false;
            add_ramped(low_band.data(), rendered.data(), hop, s.sub_drive_ramp[sub], inverse);
        }
    }
    return true;
}

bool SubEngine::saturate_() noexcept
{
    auto& s = *state_;
    const auto& view = s.saturation_view;
    if (view.num_channels != s.saturator.num_channels || view.num_samples != s.saturator.num_samples
        || s.saturation_filter.stage_states.size() != view.num_channels)
        return false;
    SaturationStage::run(s.saturator, s.saturation_filter, view, s.has_lfe ? s.lfe_channel : view.num_channels);

    const double inverse = 1.0 / static_cast<double>(s.hop_size);
    for (std::size_t sub = 0; sub < 3; ++sub)
        apply_ramp(s.rendered_sub[sub].data(), s.rendered_sub[sub].size(), s.sub_enable[sub], inverse);
    return true;
}

bool SubEngine::mix_output_(FrameSet& frame) noexcept
{
    auto& s = *state_;
    const double inverse = 1.0 / static_cast<double>(s.hop_size);
    const auto apply = [inverse](std::vector<double>& signal, const Ramp& ramp) {
        apply_ramp(signal.data(), signal.size(), ramp, inverse);
    };

    for (std::size_t c = 0; c < s.channel_states.size(); ++c)
    {
        auto& channel = s.channel_states[c];
        const bool lfe = s.has_lfe && c == s.lfe_channel;
        apply(channel.original, lfe ? s.lfe_gain : s.original_gain);
        if (!channel.original_meter.process(channel.original))
            return false;
        apply(channel.original, lfe ? s.lfe_enable : s.dry_enable);
        std::copy(channel.original.begin(), channel.original.end(), frame[c].begin());
    }

    for (std::size_t c = 0; c < s.channel_states.size(); ++c)
    {
        if (s.has_lfe && c == s.lfe_channel)
            continue;
        auto& channel = s.channel_states[c];
        apply(channel.low_band, s.sat_gain);
        if (!channel.saturation_meter.process(channel.low_band))
            return false;
        apply(channel.low_band, s.sat_enable);
        auto& out = frame[c];
        if (!out.empty() && out.size() == channel.low_band.size())
            add(out.data(), channel.low_band.data(), out.size());
    }

    // With an LFE channel the subs go there alone; otherwise into every channel.
    for (std::size_t c = 0; c < s.channel_states.size(); ++c)
    {
        if (s.has_lfe && c != s.lfe_channel)
            continue;
        auto& out = frame[c];
        for (const auto& sub : s.rendered_sub)
            if (sub.size() == out.size())
                add(out.data(), sub.data(), out.size());
    }

    for (std::size_t c = 0; c < s.channel_states.size(); ++c)
    {
        apply(frame[c], s.output_gain);
        if (!s.channel_states[c].output_meter.process(frame[c]))
            return false;
    }

    s.advance_mix_ramps();
    return true;
}

const SubEngine::FrameSet& SubEngine::finite_input_(const FrameSet& frame) noexcept
{
    auto& s = *state_;
    bool finite = true;
    for (const auto& channel : frame)
        finite = finite && all_finite(channel);
    if (finite || s.finite_input.size() != frame.size())
        return frame;
    for (std::size_t c = 0; c < frame.size(); ++c)
    {
        const auto& in = frame[c];
        auto& out = s.finite_input[c];
        if (out.size() != in.size())
            return frame;
        for (std::size_t i = 0; i < in.size(); ++i)
            out[i] = std::isfinite(in[i]) ? in[i] : 0.0;
    }
    return s.finite_input;
}

void SubEngine::recover_from_non_finite_() noexcept
{
    auto& s = *state_;
    // A non-finite sample reaches every bin of its frames' transforms, so the overlap-add
    // accumulators fill with NaN wholesale; what they hold then is no signal worth keeping.
    if (s.recovery_frames > 0)
    {
        --s.recovery_frames;
        for (auto& channel : s.channel_states)
            for (auto& frame : channel.overlap.frames)
                if (!all_finite(frame))
                    std::fill(frame.begin(), frame.end(), 0.0);
    }
    const auto finite = [](const BiquadState& state) { return std::isfinite(state.s1) && std::isfinite(state.s2); };
    for (auto& state : s.saturator.envelope_state)
        if (!finite(state))
            state = {};
    for (auto& states : s.saturation_filter.stage_states)
        for (auto& state : states)
            if (!finite(state))
                state = {};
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
