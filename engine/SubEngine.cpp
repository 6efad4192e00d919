/*
 * Builds the sub engine from its static parameters and runs it in place on host blocks. construct
 * calls build_, which sizes every buffer from the rate multiplier, applies default dynamic
 * parameters with update, and clears state with reset; any refusal yields no engine. process
 * switches between an idle state, which leaves leading silence untouched, and an active state,
 * which hands stretches to exchange_. After silence_limit zero samples it returns to idle through
 * reset. exchange_ copies each hop of input into one of two frame sets while draining the other to
 * the host, calls process_frame on each full hop and swaps the sets.
 */
#include "SubEngine.h"

#include "SubEngineState.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace zv::corvane::v1
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// v & (v - 1) clears the lowest set bit, so it is zero only when v has a single set bit; 0 is
// excluded separately.
bool is_power_of_two(std::size_t v) noexcept
{
    return v != 0 && (v & (v - 1)) == 0;
}

// Returns the smallest order with 2^order ≥ v: 4096 gives 12 and 5000 gives 13. For a power of two
// this is the exact logarithm.
int log2_of(std::size_t v) noexcept
{
    int order = 0;
    while ((std::size_t{1} << order) < v)
        ++order;
    return order;
}

void zero(SubEngineState::FrameSet& set) noexcept
{
    for (auto& channel : set)
        std::fill(channel.begin(), channel.end(), 0.0);
}

// Bin k turns by k · 2π · hop / fft_size per hop. With fft_size = 4 · hop that is k · π/2, so bin
// 1 turns a quarter cycle.
void fill_phase_advance(SubEngineState& s) noexcept
{
    const double step = 2.0 * pi * static_cast<double>(s.hop_size) / static_cast<double>(s.fft_size);
    for (std::size_t k = 0; k < s.phase_advance.size(); ++k)
        s.phase_advance[k] = static_cast<double>(k) * step;
}

// 10^(dB/20) in single precision; minus infinity gives exactly 0.
double gain_of(float db) noexcept
{
    // Computed in float; for example, -6 dB gives 10^-0.3 ≈ 0.501.
    return static_cast<double>(std::pow(10.0f, db * 0.05f));
}

// True when every channel's sample at position i is exactly zero; a NaN counts as signal and a
// null channel as silence.
bool all_zero(const BufferView<float>& view, std::uint64_t i) noexcept
{
    for (std::uint32_t c = 0; c < view.num_channels; ++c)
    {
        const float* data = view.channel_data[c];
        if (data != nullptr && !(data[i] == 0.0f))
            return false;
    }
    return true;
}

// Returns the earliest non-zero index across channels, or remaining when all are zero. Each
// channel scans only up to the earliest index found so far, so later channels can stop sooner. A
// NaN counts as signal, and null channels are skipped.
std::uint64_t first_signal(const BufferView<float>& view, std::uint64_t remaining) noexcept
{
    std::uint64_t first = remaining;
    for (std::uint32_t c = 0; c < view.num_channels; ++c)
    {
        const float* data = view.channel_data[c];
        if (data == nullptr)
            continue;
        for (std::uint64_t i = 0; i < first; ++i)
            if (!(data[i] == 0.0f))
            {
                first = i;
                break;
            }
    }
    return first;
}
} // namespace

// Returns the ratio to a 48 kHz or 44.1 kHz base: 96000 and 88200 both give 2, while 32000 gives
// 0, as does any rate above max_sample_rate.
std::uint32_t rate_multiplier(std::uint32_t r) noexcept
{
    if (r > max_sample_rate)
        return 0;
    if (r >= 48000 && r % 48000 == 0)
        return r / 48000;
    if (r >= 44100 && r % 44100 == 0)
        return r / 44100;
    return 0;
}

bool supported_sample_rate(std::uint32_t sample_rate) noexcept
{
    // Only multipliers 1, 2, 4, 8 and so on pass; 144000 Hz has multiplier 3 and is refused.
    return is_power_of_two(rate_multiplier(sample_rate));
}

SubEngine::SubEngine() = default;

SubEngine::~SubEngine()
{
    state_.reset();
}

// Any refusal or allocation failure during building yields null, never a half-built engine.
std::unique_ptr<SubEngine> SubEngine::construct(const StaticParameters& parameters, Arithmetic arithmetic)
{
    try
    {
        std::unique_ptr<SubEngine> engine(new SubEngine());
        if (!engine->build_(parameters, arithmetic))
            return nullptr;
        return engine;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

bool SubEngine::build_(const StaticParameters& p, Arithmetic arithmetic)
{
    state_ = std::make_unique<SubEngineState>();
    auto& s = *state_;
    s.arithmetic = arithmetic;
    // The bulk functions pick their vector unit on first use: here, off the audio thread.
    double nothing = 0.0;
    VectorMath::sin(&nothing, 0, arithmetic);
    VectorMath::tanh(&nothing, &nothing, 0, arithmetic);

    // A channel count the views cannot carry would index past the channel weights.
    if (p.num_channels < 0 || static_cast<std::uint32_t>(p.num_channels) > max_channels)
        return false;
    const auto channels = static_cast<std::uint32_t>(p.num_channels);

    const auto rate = static_cast<std::uint32_t>(p.sample_rate);
    // The hop scales with the multiplier: 48000 Hz gives 1024 samples, and 96000 Hz gives 2048.
    const std::uint32_t n = rate_multiplier(rate);
    if (n == 0)
        return false;
    s.hop = std::size_t{1024} * n;
    // Three hops plus one hop of frame buffering make up the reported latency.
    s.three_hops = 3 * s.hop;
    s.sample_period = 1.0 / static_cast<double>(rate);

    s.has_lfe = p.has_lfe;
    // The default of channels is an index past every channel, so it marks that there is no LFE.
    s.lfe_channel = channels;
    if (p.has_lfe)
    {
        // A negative lfe_channel converts to a large unsigned value, so it fails this check as
        // well.
        if (static_cast<std::uint32_t>(p.lfe_channel) >= channels)
            return false;
        s.lfe_channel = static_cast<std::uint32_t>(p.lfe_channel);
    }

    s.input_channels = s.output_channels = channels;
    // Two sets of channels × hop samples alternate: one fills from the host while the other drains
    // back to it.
    s.frame_set_a.assign(channels, std::vector<double>(s.hop, 0.0));
    s.frame_set_b.assign(channels, std::vector<double>(s.hop, 0.0));
    s.finite_input.assign(channels, std::vector<double>(s.hop, 0.0));
    s.output_set = &s.frame_set_a;
    s.input_set = &s.frame_set_b;
    s.frame_position = 0;
    s.set_flag = 0;

    const std::size_t size = 4 * s.hop;
    // A multiplier of 3 gives a size of 12288, which is not a power of two, so it is refused here.
    if (!is_power_of_two(size))
        return false;
    const int order = log2_of(size);
    if (!s.analysis_fft.init(order, 1))
        return false;
    if (rate == 0 || s.hop == 0 || s.hop >= size || size % s.hop != 0)
        return false;

    s.fft_size = size;
    s.hop_size = s.hop;
    s.sample_rate = rate;
    // A real FFT of 4096 points has 2049 bins.
    s.num_bins = size / 2 + 1;
    s.previous_spectrum.reserve(size);
    s.bin_frequency.assign(s.num_bins, 0.0);

    // At 48 kHz the bin width is 48000 / 4096 ≈ 11.72 Hz.
    s.bin_width = static_cast<double>(rate) / static_cast<double>(size);
    s.overlap_factor = static_cast<std::uint32_t>(size / s.hop);
    const auto half_rate = static_cast<std::int64_t>(rate / 2);
    // The peak-tracking buffers are set up only when peak_max_frequency lies below Nyquist.
    if (p.peak_max_frequency < half_rate)
    {
        // 400 Hz at 11.72 Hz per bin is round(34.13) = 34 bins.
        const double bins = std::round(p.peak_max_frequency / s.bin_width);
        s.peak_bins = static_cast<std::uint32_t>(std::clamp(bins, 0.0, static_cast<double>(size)));
        s.magnitude.assign(size, 0.0);
        s.phase_advance.assign(s.num_bins, 0.0);
        s.bin_phase.assign(s.num_bins, 0.0);
        s.previous_phase.assign(s.num_bins, 0.0);
        fill_phase_advance(s);
    }

    auto& picker = s.picker;
    picker.arithmetic = arithmetic;
    if (!picker.cepstrum_fft.init(order, 2))
        return false;
    picker.cepstrum_buffer.assign(size, 0.0);
    picker.cepstrum_spectrum.assign(s.num_bins, {0.0, 0.0});
    picker.cepstral_sum.assign(s.num_bins, 0.0);
    picker.sample_rate = rate;
    picker.bin_width = s.bin_width;
    // The cepstrum limit must lie below Nyquist and round to fewer than size / 2 bins; 1800 Hz at
    // 48 kHz gives round(153.6) = 154.
    if (p.cepstrum_max_frequency >= half_rate)
        return false;
    const double cepstrum_bins = std::max(0.0, std::round(p.cepstrum_max_frequency / s.bin_width));
    if (cepstrum_bins >= static_cast<double>(size / 2))
        return false;
    picker.cepstrum_bins = static_cast<std::uint32_t>(cepstrum_bins);

    s.candidates.reserve(s.peak_bins);
    picker.peak_threshold = static_cast<double>(p.peak_threshold);
    s.loudness.weight_start_frequency = p.weight_start_frequency;
    s.loudness.weight_end_frequency = p.weight_end_frequency;
    s.loudness.weight_start_gain = p.weight_start_gain;
    s.loudness.weight_end_gain = p.weight_end_gain;
    s.loudness.reset();

    for (auto& chirp : s.chirps)
    {
        if (!chirp.setup(rate, static_cast<std::uint32_t>(s.hop)))
            return false;
        chirp.set_arithmetic(arithmetic);
    }

    s.history_ring.assign(3, std::array<SubFrame, 3>{});
    s.ring_index = 0;

    for (auto& sub : s.rendered_sub)
        sub.assign(s.hop, 0.0);
    s.mixed_spectrum.assign(s.num_bins, {0.0, 0.0});
    s.analysis_buffer.assign(size, 0.0);
    s.window.resize(size);
    // The sine window sin(π(i + 0.5) / size) is symmetric and is not zero at either end.
    for (std::size_t i = 0; i < size; ++i)
        s.window[i] = std::sin(pi * (static_cast<double>(i) + 0.5) / static_cast<double>(size));

    s.channel_states.resize(channels);
    for (auto& channel : s.channel_states)
        if (!channel.prepare(static_cast<std::uint32_t>(s.hop), s.num_bins, rate, arithmetic))
            return false;

    s.low_band_filter.prepare(static_cast<std::uint32_t>(2 * s.hop + 1), rate / 2, s.bin_width);
    s.low_band_filter.arithmetic = arithmetic;

    s.saturator.prepare(rate, channels, static_cast<std::uint32_t>(s.hop));
    s.saturator.arithmetic = arithmetic;
    // The envelope starts at 100 Hz with Q 0.5, and update then redesigns it when the dynamic
    // values differ.
    if (!s.saturator.design_envelope(100.0, 0.5))
        return false;

    s.saturation_filter.prepare(rate, channels);
    // The filter is designed snapped so that the current and target low-pass start equal: a 300 Hz
    // low-pass, a 30 Hz high-pass, and flat 0 dB shelves at 30 Hz.
    if (!s.saturation_filter.design({300, 0.5, 30, 0.5, 30, 0.5, 0, 30, 0.5, 0}, true))
        return false;
    s.saturation_filter.reset();
    s.saturation_view = {};
    s.saturation_view.num_channels = channels;
    s.saturation_view.num_samples = s.hop;
    // The saturation pass works in place on each channel's low_band buffer through this view.
    for (std::uint32_t c = 0; c < channels; ++c)
        s.saturation_view.channel_data[c] = s.channel_states[c].low_band.data();

    for (auto& meter : s.sub_meter)
        if (!meter.prepare(rate, arithmetic))
            return false;

    // This is the number of zero samples in a row after which the engine goes idle: hop + three
    // hops + 32768 · n, which is 36864 at 48 kHz.
    s.silence_limit = s.hop + s.three_hops + std::uint64_t{32768} * n;

    // The default dynamic parameters must design cleanly; reset then clears the state built so
    // far.
    if (!update(DynamicParameters{}))
        return false;
    reset();
    return true;
}

bool SubEngine::update(const DynamicParameters& d) noexcept
{
    auto& s = *state_;

    s.picker.lowest_frequency = d.lowest_frequency;
    for (std::size_t i = 0; i < 3; ++i)
        s.picker.crossover[i] = d.crossover_frequency[i];

    s.loudness.amount = d.loudness_amount;
    for (std::size_t i = 0; i < 3; ++i)
        s.loudness.body[i] = d.body[i];
    for (int i = 0; i < 3; ++i)
        s.loudness.set_dynamics(i, d.dynamics_mix[i], d.dynamics_floor[i], d.dynamics_ceiling[i],
                                d.dynamics_ratio[i]);

    s.low_band_filter.update_weighting(d.weighting_cutoff, d.weighting_slope, d.weighting_offset,
                                       static_cast<std::uint32_t>(d.dry_cut_multiple));

    // A refused setting returns false at once, so the settings after it in this call are not
    // applied.
    if (!s.saturator.design_envelope(d.sat_split_frequency, d.sat_split_q))
        return false;

    s.saturator.color = d.sat_color;
    // Decibels are converted to a linear target in double precision; +6 dB gives about 1.995.
    s.saturator.input_gain.target = std::pow(10.0, static_cast<double>(d.sat_input_gain_db) / 20.0);
    s.saturator.makeup_gain.target = std::pow(10.0, static_cast<double>(d.sat_makeup_db) / 20.0);
    s.saturator.knee_positive = d.sat_knee_positive;
    s.saturator.knee_negative = d.sat_knee_negative;

    std::array<double, 10> filter_values;
    std::copy(d.sat_filter.begin(), d.sat_filter.end(), filter_values.begin());
    if (!s.saturation_filter.design(filter_values, false))
        return false;

    s.output_gain.target = gain_of(d.output_gain_db);
    s.original_gain.target = gain_of(d.original_gain_db);
    s.lfe_gain.target = gain_of(d.lfe_gain_db);
    s.sat_drive_ramp.target = d.sat_drive;
    s.sat_gain.target = gain_of(d.sat_gain_db);
    for (std::size_t i = 0; i < 3; ++i)
        s.sub_gain[i] = gain_of(d.sub_gain_db[i]);
    for (std::size_t i = 0; i < 3; ++i)
        s.sub_drive_ramp[i].target = d.sub_drive[i];
    for (std::size_t i = 0; i < 3; ++i)
        s.attack[i] = d.attack[i];
    // Each mute becomes a ramp target of 0 or 1 rather than a direct switch.
    s.dry_enable.target = d.dry_mute ? 0.0 : 1.0;
    s.lfe_enable.target = d.lfe_mute ? 0.0 : 1.0;
    s.sat_enable.target = d.sat_mute ? 0.0 : 1.0;
    for (std::size_t i = 0; i < 3; ++i)
        s.sub_enable[i].target = d.sub_mute[i] ? 0.0 : 1.0;

    for (std::size_t i = 0; i < 3; ++i)
        if (!s.chirps[i].design(d.envelope_frequency[i], d.envelope_q[i], d.sub_lowpass_frequency[i],
                                d.sub_lowpass_q[i]))
            return false;

    // An engine without channels never reads the weights.
    if (!s.channel_states.empty())
    {
        // Each weight is divided by the channel count, so a weight of 1 over 6 channels gives 1/6
        // per channel.
        const auto channels = static_cast<double>(s.channel_states.size());
        for (std::size_t i = 0; i < s.channel_weight_ramp.size(); ++i)
            s.channel_weight_ramp[i].target = static_cast<double>(d.channel_weight[i]) / channels;
    }
    return true;
}

void SubEngine::reset() noexcept
{
    auto& s = *state_;

    // Both sets are zeroed and return to output A and input B, the arrangement build_ starts with.
    zero(s.frame_set_a);
    zero(s.frame_set_b);
    s.output_set = &s.frame_set_a;
    s.input_set = &s.frame_set_b;
    s.frame_position = 0;
    s.set_flag = 0;

    s.candidates.clear();
    fill_phase_advance(s);
    s.previous_spectrum.clear();

    s.saturator.reset();
    s.saturation_filter.reset();

    s.loudness.reset();
    for (auto& entry : s.history_ring)
        entry.fill(SubFrame{});
    s.ring_index = 0;

    for (auto& channel : s.channel_states)
        channel.clear();

    s.advance_mix_ramps();

    for (auto& chirp : s.chirps)
        chirp.reset();

    for (auto& meter : s.sub_meter)
        meter.reset();

    for (auto& r : s.channel_weight_ramp)
        r.advance();

    // A silence_state of 0 puts process back in idle, where leading silence is skipped again.
    s.recovery_frames = 0;
    s.silence_state = 0;
}

std::uint32_t SubEngine::latency() const noexcept
{
    // At 48 kHz this is 1024 + 3072 = 4096 samples.
    return static_cast<std::uint32_t>(state_->hop + state_->three_hops);
}

const LevelSnapshot& SubEngine::levels() const noexcept
{
    return state_->levels;
}

bool SubEngine::process(BufferView<float> view) noexcept
{
    auto& s = *state_;
    // The view must carry exactly the channel count the engine was built with; otherwise nothing
    // is processed.
    if (view.num_channels != s.channel_states.size())
        return false;
    if (view.num_channels == 0)
        return true;

    std::uint64_t remaining = view.num_samples;
    while (remaining != 0)
    {
        if (s.silence_state == 0)
        {
            // Idle: leading digital silence is left in the host buffer untouched.
            const std::uint64_t skipped = first_signal(view, remaining);
            view.advance(skipped);
            remaining -= skipped;
            // Signal was found, so the engine switches to active with a fresh zero run.
            if (remaining > 0)
            {
                s.silence_state = 1;
                s.zero_run = 0;
            }
            // The loop re-enters with the first non-zero sample at position 0 of the view, now in
            // the active state.
            continue;
        }

        std::uint64_t scanned = 0;
        // The scan stops at the end of the block or at the sample that completes the silence
        // limit, so the stretch exchanged ends exactly there.
        while (scanned < remaining && s.zero_run < s.silence_limit)
        {
            s.zero_run = all_zero(view, scanned) ? s.zero_run + 1 : 0;
            ++scanned;
        }
        exchange_(view, scanned);
        view.advance(scanned);
        remaining -= scanned;
        // reset zeroes both frame sets and returns to idle, so anything still buffered is cleared.
        if (s.zero_run >= s.silence_limit)
            reset();
    }
    return true;
}

void SubEngine::exchange_(BufferView<float>& view, std::uint64_t total) noexcept
{
    auto& s = *state_;
    std::uint64_t offset = 0;
    while (offset < total)
    {
        // count stops at the end of the current frame, so a stretch never crosses a hop boundary.
        // For example, at position 1000 of 1024 with 100 samples left, it takes 24, then 76 after
        // the swap.
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(s.hop - s.frame_position, total - offset));

        // All input of a stretch is taken before its output is written: the exchange is in place.
        for (std::uint32_t c = 0; c < s.input_channels; ++c)
        {
            double* destination = (*s.input_set)[c].data() + s.frame_position;
            const float* source = view.channel_data[c];
            // A null host channel feeds zeros in and receives nothing back below.
            if (source == nullptr)
                std::fill(destination, destination + count, 0.0);
            else
                std::copy(source + offset, source + offset + count, destination);
        }
        for (std::uint32_t c = 0; c < s.output_channels; ++c)
        {
            float* destination = view.channel_data[c];
            if (destination == nullptr)
                continue;
            const double* source = (*s.output_set)[c].data() + s.frame_position;
            for (std::size_t i = 0; i < count; ++i)
                destination[offset + i] = static_cast<float>(source[i]);
        }

        s.frame_position += count;
        // The set just filled is processed and then becomes the one drained to the host, while the
        // drained set starts filling.
        if (s.frame_position == s.hop)
        {
            process_frame(*s.input_set);
            // set_flag records which set is input, so the swap alternates A and B on every hop.
            if (s.set_flag == 0)
            {
                s.output_set = &s.frame_set_b;
                s.input_set = &s.frame_set_a;
                s.set_flag = 1;
            }
            else
            {
                s.output_set = &s.frame_set_a;
                s.input_set = &s.frame_set_b;
                s.set_flag = 0;
            }
            s.frame_position = 0;
        }
        offset += count;
    }
}

} // namespace zv::corvane::v1
