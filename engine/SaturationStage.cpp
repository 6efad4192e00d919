#include "SaturationStage.h"

#include "VectorMath.h"
#include "VectorUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zv::corvane::v1
{
namespace
{
// Stage 1's low-pass glides coefficient by coefficient across the hop: its step per sample, and
// the coefficients at sample t.
Biquad glide_step(const Biquad& from, const Biquad& to, double inverse) noexcept
{
    return {(to.b0 - from.b0) * inverse, (to.b1 - from.b1) * inverse, (to.b2 - from.b2) * inverse,
            (to.a1 - from.a1) * inverse, (to.a2 - from.a2) * inverse};
}

inline Biquad glided(const Biquad& from, const Biquad& step, double t) noexcept
{
    return {from.b0 + t * step.b0, from.b1 + t * step.b1, from.b2 + t * step.b2, from.a1 + t * step.a1,
            from.a2 + t * step.a2};
}

// Two channels in the lanes of one vector: every lane goes through exactly the operations a
// single channel would, so results do not change, but the recursions of the pair overlap.
using Lanes = double __attribute__((vector_size(16)));

struct LaneBiquad
{
    Lanes b0, b1, b2, a1, a2;

    explicit LaneBiquad(const Biquad& b) : b0{b.b0, b.b0}, b1{b.b1, b.b1}, b2{b.b2, b.b2}, a1{b.a1, b.a1}, a2{b.a2, b.a2} {}

    Lanes process(Lanes& s1, Lanes& s2, Lanes x) const noexcept
    {
        const Lanes out = b0 * x + s1;
        s1 = s2 + b1 * x - a1 * out;
        s2 = b2 * x - a2 * out;
        return out;
    }
};

struct LaneState
{
    Lanes s1{0.0, 0.0};
    Lanes s2{0.0, 0.0};

    void load(const BiquadState& a, const BiquadState& b) noexcept
    {
        s1 = Lanes{a.s1, b.s1};
        s2 = Lanes{a.s2, b.s2};
    }
    void store(BiquadState& a, BiquadState& b) const noexcept
    {
        a = {s1[0], s2[0]};
        b = {s1[1], s2[1]};
    }
};

Lanes abs(Lanes x) noexcept
{
    return Lanes{std::abs(x[0]), std::abs(x[1])};
}

// (1 - k) tanh(d) + k d / (|d| + 1) over a hop, with the knee chosen by the sign of d (NaN:
// negative) and the make-up gain ramp applied.
void curve(double* __restrict x, double* __restrict tanh_of_x, std::size_t count, const Saturator& sat,
           double makeup_step) noexcept
{
    VectorMath::tanh(x, tanh_of_x, count, sat.arithmetic);
    const double makeup = sat.makeup_gain.current;
    const auto length = static_cast<std::int32_t>(count);
    for (std::int32_t n = 0; n < length; ++n)
    {
        const double d = x[n];
        const double k = d >= 0.0 ? sat.knee_positive : sat.knee_negative;
        x[n] = ((1.0 - k) * tanh_of_x[n] + k * d / (std::abs(d) + 1.0)) * (makeup + static_cast<double>(n) * makeup_step);
    }
}

// W channels (up to eight) interleaved sample by sample in the saturator's lane buffers, so that
// each pass loads and stores whole vectors; lane l does exactly what run_pairs does for one
// channel, and lanes past `count` run on zeros whose results are dropped.
template <int W> struct WideLanes;
template <> struct WideLanes<4>
{
    using type = double __attribute__((vector_size(32)));
};
template <> struct WideLanes<8>
{
    using type = double __attribute__((vector_size(64)));
};

template <int W> struct WideBiquad
{
    using V = typename WideLanes<W>::type;
    V b0{}, b1{}, b2{}, a1{}, a2{};

    __attribute__((always_inline)) explicit WideBiquad(const Biquad& b) noexcept
    {
        for (int l = 0; l < W; ++l)
        {
            b0[l] = b.b0;
            b1[l] = b.b1;
            b2[l] = b.b2;
            a1[l] = b.a1;
            a2[l] = b.a2;
        }
    }

    // x := the section's output; in place, so that no vector passes by value between functions
    // built for different units.
    __attribute__((always_inline)) void process(V& s1, V& s2, V& x) const noexcept
    {
        const V out = b0 * x + s1;
        s1 = s2 + b1 * x - a1 * out;
        s2 = b2 * x - a2 * out;
        x = out;
    }
};

template <int W, bool Gliding>
__attribute__((always_inline)) inline void run_wide(Saturator& sat, SaturationFilter& chain,
                                                    const BufferView<double>& view, const std::uint32_t* channels,
                                                    std::uint32_t count) noexcept
{
    using V = typename WideLanes<W>::type;
    const std::size_t hop = sat.num_samples;
    const double inverse = 1.0 / static_cast<double>(hop);
    const double input_step = sat.input_gain.increment(inverse);
    const double makeup_step = sat.makeup_gain.increment(inverse);
    const Biquad& from = chain.lowpass_current;
    const Biquad& to = chain.lowpass_target;
    const Biquad glide = glide_step(from, to, inverse);
    const WideBiquad<W> envelope_filter(sat.envelope_filter);
    const WideBiquad<W> highpass(chain.highpass);
    const WideBiquad<W> high_shelf(chain.high_shelf);
    const WideBiquad<W> low_shelf(chain.low_shelf);
    double* const samples = sat.lane_samples.data();
    double* const tanh_of = sat.lane_tanh.data();

    V envelope_s1{}, envelope_s2{};
    V stage_s1[4] = {}, stage_s2[4] = {};
    for (std::uint32_t l = 0; l < count; ++l)
    {
        const std::uint32_t c = channels[l];
        envelope_s1[l] = sat.envelope_state[c].s1;
        envelope_s2[l] = sat.envelope_state[c].s2;
        for (std::size_t k = 0; k < 4; ++k)
        {
            stage_s1[k][l] = chain.stage_states[c][k].s1;
            stage_s2[k][l] = chain.stage_states[c][k].s2;
        }
    }
    for (std::size_t n = 0; n < hop; ++n)
        for (std::uint32_t l = 0; l < W; ++l)
            samples[n * W + l] = l < count ? view.channel_data[channels[l]][n] : 0.0;

    // Envelope, recursive. Subtracting the level envelope moves the curve's working point with
    // the signal, which makes the saturation asymmetric in proportion to the colour.
    for (std::size_t n = 0; n < hop; ++n)
    {
        V x;
        __builtin_memcpy(&x, samples + n * W, sizeof x);
        x = x * (sat.input_gain.current + static_cast<double>(n) * input_step);
        V level = x < 0.0 ? -x : x;
        envelope_filter.process(envelope_s1, envelope_s2, level);
        level = level * sat.color;
        const V d = x - level;
        __builtin_memcpy(samples + n * W, &d, sizeof d);
        for (std::uint32_t l = 0; l < count; ++l)
            sat.envelope_view.channel_data[channels[l]][n] = level[l];
    }

    // Curve, per sample.
    VectorMath::tanh(samples, tanh_of, hop * W, sat.arithmetic);
    // One flat loop (32-bit counters convert to double in vector registers), so that it vectorises.
    const double makeup = sat.makeup_gain.current;
    const double knee_positive = sat.knee_positive;
    const double knee_negative = sat.knee_negative;
    const auto length = static_cast<std::int32_t>(hop * W);
    for (std::int32_t i = 0; i < length; ++i)
    {
        const double d = samples[i];
        const double k = d >= 0.0 ? knee_positive : knee_negative;
        samples[i] = ((1.0 - k) * tanh_of[i] + k * d / (std::abs(d) + 1.0))
                     * (makeup + static_cast<double>(i / W) * makeup_step);
    }

    // Filter chain, recursive; stage 1 glides coefficient by coefficient.
    for (std::size_t n = 0; n < hop; ++n)
    {
        V x;
        __builtin_memcpy(&x, samples + n * W, sizeof x);
        Biquad lowpass = from;
        if constexpr (Gliding)
        {
            const double t = static_cast<double>(n);
            lowpass = glided(from, glide, t);
        }
        const WideBiquad<W> first(lowpass);
        first.process(stage_s1[0], stage_s2[0], x);
        highpass.process(stage_s1[1], stage_s2[1], x);
        high_shelf.process(stage_s1[2], stage_s2[2], x);
        low_shelf.process(stage_s1[3], stage_s2[3], x);
        __builtin_memcpy(samples + n * W, &x, sizeof x);
    }

    for (std::uint32_t l = 0; l < count; ++l)
    {
        const std::uint32_t c = channels[l];
        double* out = view.channel_data[c];
        for (std::size_t n = 0; n < hop; ++n)
            out[n] = samples[n * W + l];
        sat.envelope_state[c] = {envelope_s1[l], envelope_s2[l]};
        for (std::size_t k = 0; k < 4; ++k)
            chain.stage_states[c][k] = {stage_s1[k][l], stage_s2[k][l]};
    }
}

#if defined(__x86_64__) || defined(__i386__)
#define CORVANE_WIDE_SATURATION 1
template <bool Gliding>
__attribute__((target("avx512f,avx512vl,avx2"))) void run_eight(Saturator& sat, SaturationFilter& chain,
                                                                const BufferView<double>& view,
                                                                const std::uint32_t* channels,
                                                                std::uint32_t count) noexcept
{
    run_wide<8, Gliding>(sat, chain, view, channels, count);
}

template <bool Gliding>
__attribute__((target("avx2"))) void run_four(Saturator& sat, SaturationFilter& chain, const BufferView<double>& view,
                                              const std::uint32_t* channels, std::uint32_t count) noexcept
{
    run_wide<4, Gliding>(sat, chain, view, channels, count);
}

int widest_lanes() noexcept
{
    switch (widest_vector_unit())
    {
    case VectorUnit::avx512:
        return 8;
    case VectorUnit::avx2:
        return 4;
    case VectorUnit::none:
        break;
    }
    return 0;
}
#endif

template <bool Gliding>
void run_pairs(Saturator& sat, SaturationFilter& chain, const BufferView<double>& view) noexcept
{
    const std::size_t hop = sat.num_samples;
    // The hop is a power of two: see Ramp::increment.
    const double inverse = 1.0 / static_cast<double>(hop);
    const double input_step = sat.input_gain.increment(inverse);
    const double makeup_step = sat.makeup_gain.increment(inverse);
    const Biquad& from = chain.lowpass_current;
    const Biquad& to = chain.lowpass_target;
    const Biquad glide = glide_step(from, to, inverse);
    const LaneBiquad envelope_filter(sat.envelope_filter);
    const LaneBiquad highpass(chain.highpass);
    const LaneBiquad high_shelf(chain.high_shelf);
    const LaneBiquad low_shelf(chain.low_shelf);
    const Lanes color{sat.color, sat.color};

    BiquadState spare_envelope;
    std::array<BiquadState, 4> spare_stages{};
    double spare_samples[2] = {0.0, 0.0};

    for (std::uint32_t c = 0; c < view.num_channels; c += 2)
    {
        // An odd last channel is paired with a silent lane whose results are thrown away.
        const bool pair = c + 1 < view.num_channels;
        double* x0 = view.channel_data[c];
        double* x1 = pair ? view.channel_data[c + 1] : spare_samples;
        double* e0 = sat.envelope_view.channel_data[c];
        double* e1 = pair ? sat.envelope_view.channel_data[c + 1] : spare_samples;
        const std::size_t step1 = pair ? 1 : 0;
        BiquadState& envelope_b = pair ? sat.envelope_state[c + 1] : spare_envelope;
        auto& stages_a = chain.stage_states[c];
        auto& stages_b = pair ? chain.stage_states[c + 1] : spare_stages;

        LaneState envelope;
        envelope.load(sat.envelope_state[c], envelope_b);
        LaneState stage[4];
        for (int k = 0; k < 4; ++k)
            stage[k].load(stages_a[k], stages_b[k]);

        // Three passes, so that no function call sits inside a recursion and the filter states
        // stay in registers: envelope (recursive), curve (per sample), filter chain (recursive).
        for (std::size_t n = 0; n < hop; ++n)
        {
            const double input_gain = sat.input_gain.current + static_cast<double>(n) * input_step;
            const Lanes x = Lanes{x0[n], x1[n * step1]} * input_gain;
            // Subtracting the level envelope moves the curve's working point with the signal,
            // which makes the saturation asymmetric in proportion to the colour.
            const Lanes e = envelope_filter.process(envelope.s1, envelope.s2, abs(x)) * color;
            const Lanes d = x - e;
            e0[n] = e[0];
            e1[n * step1] = e[1];
            x0[n] = d[0];
            x1[n * step1] = d[1];
        }
        curve(x0, sat.curve_scratch.data(), hop, sat, makeup_step);
        if (pair)
            curve(x1, sat.curve_scratch.data(), hop, sat, makeup_step);
        for (std::size_t n = 0; n < hop; ++n)
        {
            Lanes x = Lanes{x0[n], x1[n * step1]};
            // Stage 1 glides coefficient by coefficient from the old low-pass to the new one.
            Biquad lowpass = from;
            if constexpr (Gliding)
            {
                const double t = static_cast<double>(n);
                lowpass = glided(from, glide, t);
            }
            const LaneBiquad first(lowpass);
            x = first.process(stage[0].s1, stage[0].s2, x);
            x = highpass.process(stage[1].s1, stage[1].s2, x);
            x = high_shelf.process(stage[2].s1, stage[2].s2, x);
            x = low_shelf.process(stage[3].s1, stage[3].s2, x);
            x0[n] = x[0];
            x1[n * step1] = x[1];
        }

        envelope.store(sat.envelope_state[c], envelope_b);
        for (int k = 0; k < 4; ++k)
            stage[k].store(stages_a[k], stages_b[k]);
    }
}
} // namespace

void SaturationStage::run(Saturator& sat, SaturationFilter& chain, const BufferView<double>& view,
                          std::uint32_t idle_channel) noexcept
{
    const Biquad& a = chain.lowpass_current;
    const Biquad& b = chain.lowpass_target;
    const bool gliding = !(a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2);
#ifdef CORVANE_WIDE_SATURATION
    // From three channels on, as many as the vector holds at once; the idle channel is left out.
    static const int widest = widest_lanes();
    const std::size_t lanes = static_cast<std::size_t>(widest);
    if (view.num_channels > 2 && widest > 0 && sat.lane_samples.size() >= lanes * sat.num_samples
        && sat.lane_tanh.size() == sat.lane_samples.size())
    {
        std::uint32_t channels[max_channels];
        std::uint32_t count = 0;
        for (std::uint32_t c = 0; c < view.num_channels && c < max_channels; ++c)
            if (c != idle_channel)
                channels[count++] = c;
        for (std::uint32_t first = 0; first < count; first += static_cast<std::uint32_t>(widest))
        {
            const std::uint32_t group = std::min(count - first, static_cast<std::uint32_t>(widest));
            if (widest == 8)
                gliding ? run_eight<true>(sat, chain, view, channels + first, group)
                        : run_eight<false>(sat, chain, view, channels + first, group);
            else
                gliding ? run_four<true>(sat, chain, view, channels + first, group)
                        : run_four<false>(sat, chain, view, channels + first, group);
        }
        sat.input_gain.advance();
        sat.makeup_gain.advance();
        chain.lowpass_current = chain.lowpass_target;
        return;
    }
#endif
    (void)idle_channel;
    if (!gliding)
        run_pairs<false>(sat, chain, view);
    else
        run_pairs<true>(sat, chain, view);
    sat.input_gain.advance();
    sat.makeup_gain.advance();
    chain.lowpass_current = chain.lowpass_target;
}

} // namespace zv::corvane::v1
