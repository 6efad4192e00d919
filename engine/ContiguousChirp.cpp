/*
 * Renders a sine one frame at a time whose phase follows a straight line or a quintic, the quintic
 * matching phase, frequency and zero phase acceleration at both frame ends, so successive frames
 * join without a step. begin_frame_ picks the next state, builds the phase law and writes raw
 * sines into the span. The sines are then multiplied by a raised-cosine amplitude ramp smoothed by
 * an envelope low-pass, and the product goes through an output low-pass. end_frame_ commits end
 * phase, frequency, amplitude and state. render_three does this for three oscillators, their
 * filters side by side in AVX2 lanes where available.
 */
#include "ContiguousChirp.h"

#include "VectorMath.h"
#include "VectorUnit.h"
#include "WideLoop.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Marks x86 builds, where the AVX2 lane filter is compiled and can be picked at run time.
#define CORVANE_X86_LANES 1
#endif

namespace zv::corvane::v1
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// The quintic law over a frame, term for term as phase_at_ has it.
CORVANE_WIDE_LOOP void quintic_phases(double* __restrict out, std::int32_t length, double inverse_length, double c0,
                                      double c1, double c2, double h0, double h1, double h2) noexcept
{
    // The coefficients arrive as plain scalars and `out` is restrict-qualified, so stores to `out`
    // give the compiler no reason to reload them.
    for (std::int32_t n = 0; n < length; ++n)
    {
        // t runs from 0 up to (length - 1) / length here; the frame end, t = 1, is reached only by
        // phase_at_ with n = frame_length.
        const double t = static_cast<double>(n) * inverse_length;
        const double u = 1.0 - t;
        out[n] = u * u * u * (c0 + c1 * t + c2 * (t * t)) + t * t * t * (h0 + h1 * u + h2 * (u * u));
    }
}
} // namespace

template <typename T, SineEvaluation E>
bool ContiguousChirp<T, E>::setup(std::uint32_t sample_rate, std::uint32_t frame_length)
{
    // The phase loops count in int32.
    if (sample_rate == 0 || frame_length < 2 || frame_length > 0x7fffffffu)
        return false;

    raised_cosine_.assign(frame_length, T(0));
    sample_rate_ = sample_rate;
    frame_length_ = frame_length;
    sample_period_ = T(1) / static_cast<T>(sample_rate);
    inverse_length_ = T(1) / static_cast<T>(frame_length);
    inverse_span_ = T(1) / static_cast<T>(frame_length - 1);
    // Phase in radians that one frame advances per Hz of frequency. Example: 48000 Hz and frames
    // of 1024 give 2π·1024/48000 ≈ 0.134, so a 40 Hz tone moves about 5.36 radians per frame.
    frame_angle_ = T(2) * T(pi) * sample_period_ * static_cast<T>(frame_length);
    // Targets are matched modulo π rather than 2π, because the sign of the sine is left free.
    phase_period_ = T(pi);
    // Bounds on how far an active frame may bend its end phase away from the prediction (see
    // phase_deviation_).
    ratio_high_ = T(1.4);
    ratio_low_ = T(0.8);
    // Example with L = 5: inverse_span_ is 1/4, giving 0, 0.146, 0.5, 0.854, 1, so the ramp
    // reaches its end value exactly on the last sample.
    for (std::uint32_t n = 0; n < frame_length; ++n)
        raised_cosine_[n] = (T(1) - std::cos(T(pi) * static_cast<T>(n) * inverse_span_)) / T(2);

    // The start designs are stored alongside the filters, because design() compares new values
    // against them.
    envelope_filter_ = Biquad::lowpass(12.0, 0.7, sample_rate);
    output_filter_ = Biquad::lowpass(300.0, 2.0, sample_rate);
    envelope_design_ = {12.0, 0.7};
    output_design_ = {300.0, 2.0};

    // Set before reset(), which keeps state_frames_, so a fresh setup counts from 0.
    state_frames_ = 0;
    reset();
    return true;
}

template <typename T, SineEvaluation E>
bool ContiguousChirp<T, E>::design(double envelope_frequency, double envelope_q,
                                   double output_frequency, double output_q) noexcept
{
    // Plain inequality: a NaN always counts as a change.
    if (!(envelope_frequency != envelope_design_.frequency || envelope_q != envelope_design_.q ||
          output_frequency != output_design_.frequency || output_q != output_design_.q))
        return true;
    // This check comes after the no-change test, so values equal to the stored design are accepted
    // even before setup.
    if (sample_rate_ == 0)
        return false;
    if (!(envelope_q > 0.0))
        return false;
    envelope_filter_ = Biquad::lowpass(envelope_frequency, envelope_q, sample_rate_);
    if (!(output_q > 0.0))
        return false;
    output_filter_ = Biquad::lowpass(output_frequency, output_q, sample_rate_);
    envelope_design_ = {envelope_frequency, envelope_q};
    output_design_ = {output_frequency, output_q};
    return true;
}

template <typename T, SineEvaluation E> void ContiguousChirp<T, E>::reset() noexcept
{
    // Filter states are cleared too, so no tail from before the reset reaches the next frame.
    state_ = silent;
    frequency_ = T(0);
    phase_ = T(0);
    amplitude_ = T(0);
    envelope_state_ = BiquadState{};
    output_state_ = BiquadState{};
}

template <typename T, SineEvaluation E>
typename ContiguousChirp<T, E>::PhaseLaw ContiguousChirp<T, E>::silence_() const noexcept
{
    return PhaseLaw{};
}

template <typename T, SineEvaluation E>
typename ContiguousChirp<T, E>::PhaseLaw ContiguousChirp<T, E>::linear_() const noexcept
{
    // Carries on at the held frequency from the held phase; decaying frames use it, changing only
    // the amplitude.
    PhaseLaw law;
    law.kind = PhaseLaw::linear;
    law.start = phase_;
    law.speed = frequency_;
    return law;
}

template <typename T, SineEvaluation E>
typename ContiguousChirp<T, E>::Deviation
ContiguousChirp<T, E>::phase_deviation_(T f, T theta) const noexcept
{
    const T fp = frequency_;
    // The end phase if the frequency moved linearly from fp to f over the frame: their mean times
    // frame_angle_ plus the start phase. Example: fp = f = 40 Hz, frame_angle_ 0.134 and phase_ 0
    // give predicted ≈ 5.36.
    const T predicted = (fp + f) * frame_angle_ / T(2) + phase_;

    // k stays a whole number in floating point: no integer conversion to overflow, however far
    // the running phase has grown.
    const T k = std::round((theta - predicted) / phase_period_);
    // kπ + predicted - theta is the gap between the prediction and the nearest θ + mπ, so it lies
    // in [-π/2, π/2]; the fold below catches the rounding edge. Example: predicted 5.36, theta
    // 1.0: k = round(-4.36/π) = -1, deviation ≈ 1.22, end ≈ 4.14 = 1.0 + π.
    T deviation = std::fmod(k * phase_period_ + predicted - theta, T(pi));
    // A target and its opposite are the same target: the sine only changes sign.
    if (deviation > T(pi) / T(2))
        deviation -= T(pi);
    else if (deviation < -T(pi) / T(2))
        deviation += T(pi);

    // Only a frame that starts active is bounded; coming from silence or decay, any end phase is
    // allowed. The end may exceed the prediction by at most 0.2·frame_angle_·max(f, fp) and fall
    // short by at most 0.4·frame_angle_·min(f, fp). At 40 Hz with frame_angle_ 0.134 the bounds
    // are -1.07 and 2.14, so within ±π/2 only the lower one can bite.
    if (state_ == active)
    {
        const T lower = (ratio_low_ - T(1)) * frame_angle_ * std::max(f, fp);
        const T upper = (ratio_high_ - T(1)) * frame_angle_ * std::min(f, fp);
        if (deviation < lower)
            deviation = lower;
        else if (deviation > upper)
            deviation = upper;
    }
    return {deviation, predicted};
}

template <typename T, SineEvaluation E>
typename ContiguousChirp<T, E>::PhaseLaw ContiguousChirp<T, E>::fifth_order_(T f,
                                                                             T theta) const noexcept
{
    const Deviation d = phase_deviation_(f, theta);
    const T end = d.predicted - d.deviation;
    const T p0 = phase_;
    // Slopes per whole frame: at f Hz the phase advances frame_angle_·f over the frame, which is
    // d(phase)/dt with t = n / frame_length.
    const T w0 = frame_angle_ * frequency_;
    const T w1 = frame_angle_ * f;

    // With these coefficients the phase starts at p0 and ends at `end`. Its slope in t is w0 at
    // the start and w1 at the end, and its second derivative is 0 at both ends. So frequency
    // carries on from the previous frame, and its rate of change has no jump at either frame
    // boundary.
    PhaseLaw law;
    law.kind = PhaseLaw::quintic;
    law.c0 = p0;
    law.c1 = T(3) * p0 + w0;
    law.c2 = T(6) * p0 + T(3) * w0;
    law.h0 = end;
    law.h1 = T(3) * end - w1;
    law.h2 = T(6) * end - T(3) * w1;
    return law;
}

template <typename T, SineEvaluation E>
typename ContiguousChirp<T, E>::PhaseLaw ContiguousChirp<T, E>::phase_law_(T f,
                                                                           T theta) const noexcept
{
    // Every transition of this engine uses the quintic law.
    return fifth_order_(f, theta);
}

template <typename T, SineEvaluation E>
T ContiguousChirp<T, E>::phase_at_(const PhaseLaw& law, std::uint32_t n) const noexcept
{
    // end_frame_ calls this with n = frame_length_. The quintic then gives exactly h0, the linear
    // law gives start plus 2π·L·speed/rate, and the zero law gives 0, which is how silence resets
    // the phase.
    const T x = static_cast<T>(n);
    switch (law.kind)
    {
    case PhaseLaw::linear:
        return law.start + T(2) * T(pi) * x * law.speed * sample_period_;
    case PhaseLaw::quintic:
    {
        const T t = x * inverse_length_;
        const T u = T(1) - t;
        return u * u * u * (law.c0 + law.c1 * t + law.c2 * (t * t)) +
               t * t * t * (law.h0 + law.h1 * u + law.h2 * (u * u));
    }
    case PhaseLaw::zero:
        break;
    }
    return T(0);
}

template <typename T, SineEvaluation E>
void ContiguousChirp<T, E>::fill_phases_(const PhaseLaw& law, T* out) const noexcept
{
    // One loop per law, so that each is a plain loop the compiler vectorises (a signed counter
    // converts to floating point in vector registers); the arithmetic is that of phase_at_, term
    // for term.
    const auto length = static_cast<std::int32_t>(frame_length_);
    switch (law.kind)
    {
    case PhaseLaw::zero:
        std::fill(out, out + frame_length_, T(0));
        return;
    case PhaseLaw::linear:
        for (std::int32_t n = 0; n < length; ++n)
            out[n] = law.start + T(2) * T(pi) * static_cast<T>(n) * law.speed * sample_period_;
        return;
    case PhaseLaw::quintic:
        // For double, the loop runs through quintic_phases, whose arguments are plain scalars and
        // a restrict-qualified output; other types take the loop below, with the same arithmetic.
        if constexpr (std::is_same_v<T, double>)
        {
            quintic_phases(out, length, inverse_length_, law.c0, law.c1, law.c2, law.h0, law.h1, law.h2);
            return;
        }
        for (std::int32_t n = 0; n < length; ++n)
        {
            const T t = static_cast<T>(n) * inverse_length_;
            const T u = T(1) - t;
            out[n] = u * u * u * (law.c0 + law.c1 * t + law.c2 * (t * t)) +
                     t * t * t * (law.h0 + law.h1 * u + law.h2 * (u * u));
        }
        return;
    }
}

template <typename T, SineEvaluation E>
void ContiguousChirp<T, E>::sine_(T* x, std::size_t count) const noexcept
{
    // arithmetic_ selects which bulk sine VectorMath uses; any T other than double, or the scalar
    // evaluation, takes std::sin per sample.
    if constexpr (E == SineEvaluation::bulk && std::is_same_v<T, double>)
        VectorMath::sin(x, count, arithmetic_);
    else
        for (std::size_t i = 0; i < count; ++i)
            x[i] = std::sin(x[i]);
}

template <typename T, SineEvaluation E>
bool ContiguousChirp<T, E>::can_render_(const T* span, std::size_t span_length) const noexcept
{
    // frame_length_ stays 0 until setup succeeds, so this also refuses every render before setup.
    return frame_length_ != 0 && span != nullptr && span_length >= frame_length_;
}

template <typename T, SineEvaluation E>
typename ContiguousChirp<T, E>::Frame ContiguousChirp<T, E>::begin_frame_(T* span, T f, T theta,
                                                                        T amplitude) noexcept
{
    // A NaN counts as different from 0, so it is a target.
    const bool target = f != T(0) && amplitude != T(0);
    Frame frame;
    // With a target every state goes active. Without one, active goes to decaying, decaying stays
    // for its frames and then goes silent, and silent stays silent.
    switch (state_)
    {
    case silent:
        frame.next = target ? active : silent;
        break;
    case decaying:
        frame.next = target ? active : (state_frames_ < 6 ? decaying : silent);
        break;
    default:
        frame.next = target ? active : decaying;
        break;
    }
    // Counts frames since the last change of state: 0 on a state's first frame, plus one for each
    // further frame in it.
    state_frames_ = frame.next == state_ ? state_frames_ + 1 : 0;

    // Trace from active with no target: frames with state_frames_ 0 to 5 hold the frequency and
    // divide the amplitude by 2, 4, …, 64, which is 2^21 in all. The frame with state_frames_ 6
    // fades to 0, and the frame after it is silent.
    if (frame.next == decaying && state_frames_ < 6)
    {
        frame.law = linear_();
        frame.end_frequency = frequency_;
        frame.end_amplitude = amplitude_ / std::ldexp(T(1), static_cast<int>(state_frames_) + 1);
    }
    else if (frame.next == decaying)
    {
        // The last decaying frame fades to nothing.
        frame.law = fifth_order_(frequency_, T(0));
        // The end phase is pulled to a multiple of π at the held frequency, unbounded since state_
        // is decaying; end_amplitude keeps the Frame default of 0.
        frame.end_frequency = frequency_;
    }
    else if (frame.next == active)
    {
        // state_ still holds the old state here, so phase_deviation_ bounds the correction only
        // when the oscillator was already active.
        frame.law = phase_law_(f, theta);
        frame.end_frequency = f;
        frame.end_amplitude = amplitude;
    }
    else
        frame.law = silence_();
    // The ramp starts from the previous frame's end amplitude, so amplitude has no step between
    // frames.
    frame.start_amplitude = amplitude_;

    // `span` first holds the phases and is then overwritten in place by their sines, which render
    // filters in place as well.
    fill_phases_(frame.law, span);
    if (frame.law.kind != PhaseLaw::zero) // sin(0) is 0 exactly
        sine_(span, frame_length_);
    return frame;
}

template <typename T, SineEvaluation E>
void ContiguousChirp<T, E>::end_frame_(const Frame& frame) noexcept
{
    // Committed only after the samples are made, so the law builders work from the previous
    // frame's end values throughout.
    phase_ = phase_at_(frame.law, frame_length_);
    frequency_ = frame.end_frequency;
    amplitude_ = frame.end_amplitude;
    state_ = frame.next;
}

template <typename T, SineEvaluation E>
bool ContiguousChirp<T, E>::render(T* span, std::size_t span_length, T f, T theta,
                                   T amplitude) noexcept
{
    if (!can_render_(span, span_length))
        return false;
    const Frame frame = begin_frame_(span, f, theta, amplitude);

    // Both filters run on every frame, whatever the state, so their tails carry on into silence.
    // Filters and states are worked on as local copies: written through `span`, which could alias
    // them, they would go through memory on every sample.
    const T start_amplitude = frame.start_amplitude;
    // rise may be negative. start + rise·shape[n] runs from start_amplitude at n = 0 to
    // end_amplitude at the last sample.
    const T rise = frame.end_amplitude - start_amplitude;
    const T* shape = raised_cosine_.data();
    const Biquad envelope_filter = envelope_filter_;
    const Biquad output_filter = output_filter_;
    BiquadState envelope_state = envelope_state_;
    BiquadState output_state = output_state_;
    for (std::uint32_t n = 0; n < frame_length_; ++n)
    {
        const T e = start_amplitude + rise * shape[n];
        // The ramp is smoothed by the envelope low-pass before it scales the sine; the product
        // goes through the output low-pass.
        const double smoothed = envelope_filter.process(envelope_state, e);
        span[n] = static_cast<T>(output_filter.process(output_state, span[n] * smoothed));
    }
    // Written back so the next frame's filters continue from where this one stopped.
    envelope_state_ = envelope_state;
    output_state_ = output_state;

    end_frame_(frame);
    return true;
}

namespace
{
// The three oscillators' filters side by side. Each lane does exactly the arithmetic of a single
// oscillator (no fused multiply-adds), so the results are those of three plain loops.
struct LaneFilters
{
    // Four lanes fill one AVX2 register of doubles. Lane 3 stays zero in coefficients and input,
    // and its result is never stored.
    double b0[4], b1[4], b2[4], a1[4], a2[4];
};

struct LaneStates
{
    double s1[4], s2[4];
};

#ifdef CORVANE_X86_LANES
// Compiled for AVX2 whatever the build's target flags, so it may run only where
// widest_filter_lanes has picked it.
__attribute__((target("avx2"))) void filter_lanes_avx2(double* const (&spans)[3], std::uint32_t length,
                                                       const double* shape, const double (&start)[4],
                                                       const double (&rise)[4], const LaneFilters& ef,
                                                       LaneStates& es, const LaneFilters& of,
                                                       LaneStates& os) noexcept
{
    const __m256d eb0 = _mm256_loadu_pd(ef.b0), eb1 = _mm256_loadu_pd(ef.b1), eb2 = _mm256_loadu_pd(ef.b2);
    const __m256d ea1 = _mm256_loadu_pd(ef.a1), ea2 = _mm256_loadu_pd(ef.a2);
    const __m256d ob0 = _mm256_loadu_pd(of.b0), ob1 = _mm256_loadu_pd(of.b1), ob2 = _mm256_loadu_pd(of.b2);
    const __m256d oa1 = _mm256_loadu_pd(of.a1), oa2 = _mm256_loadu_pd(of.a2);
    const __m256d first = _mm256_loadu_pd(start), span_rise = _mm256_loadu_pd(rise);
    __m256d es1 = _mm256_loadu_pd(es.s1), es2 = _mm256_loadu_pd(es.s2);
    __m256d os1 = _mm256_loadu_pd(os.s1), os2 = _mm256_loadu_pd(os.s2);
    double* a = spans[0];
    double* b = spans[1];
    double* c = spans[2];
    for (std::uint32_t n = 0; n < length; ++n)
    {
        // All lanes share the ramp shape, each with its own start and rise.
        const __m256d e = _mm256_add_pd(first, _mm256_mul_pd(span_rise, _mm256_set1_pd(shape[n])));
        // Transposed direct form II: the output comes from b0 and the first state, then both
        // states update from the input and that output.
        const __m256d smoothed = _mm256_add_pd(_mm256_mul_pd(eb0, e), es1);
        es1 = _mm256_sub_pd(_mm256_add_pd(es2, _mm256_mul_pd(eb1, e)), _mm256_mul_pd(ea1, smoothed));
        es2 = _mm256_sub_pd(_mm256_mul_pd(eb2, e), _mm256_mul_pd(ea2, smoothed));
        // _mm256_set_pd takes lanes highest first, so a, b and c land in lanes 0, 1 and 2, and
        // lane 3 is fed 0.
        const __m256d x = _mm256_mul_pd(_mm256_set_pd(0.0, c[n], b[n], a[n]), smoothed);
        const __m256d out = _mm256_add_pd(_mm256_mul_pd(ob0, x), os1);
        os1 = _mm256_sub_pd(_mm256_add_pd(os2, _mm256_mul_pd(ob1, x)), _mm256_mul_pd(oa1, out));
        os2 = _mm256_sub_pd(_mm256_mul_pd(ob2, x), _mm256_mul_pd(oa2, out));
        // An aligned scratch array scatters the lanes back to the three separate spans.
        alignas(32) double lanes[4];
        _mm256_store_pd(lanes, out);
        a[n] = lanes[0];
        b[n] = lanes[1];
        c[n] = lanes[2];
    }
    _mm256_storeu_pd(es.s1, es1);
    _mm256_storeu_pd(es.s2, es2);
    _mm256_storeu_pd(os.s1, os1);
    _mm256_storeu_pd(os.s2, os2);
}
#endif

// Without AVX2: one oscillator after the other, each loop small enough to keep its filter
// states in registers.
void filter_lanes_plain(double* const (&spans)[3], std::uint32_t length, const double* shape,
                        const double (&start)[4], const double (&rise)[4], const LaneFilters& ef,
                        LaneStates& es, const LaneFilters& of, LaneStates& os) noexcept
{
    for (int i = 0; i < 3; ++i)
    {
        // Each lane's coefficients and states are rebuilt into a Biquad and BiquadState, so the
        // per-sample step is Biquad::process, as in render.
        const Biquad envelope_filter{ef.b0[i], ef.b1[i], ef.b2[i], ef.a1[i], ef.a2[i]};
        const Biquad output_filter{of.b0[i], of.b1[i], of.b2[i], of.a1[i], of.a2[i]};
        BiquadState envelope_state{es.s1[i], es.s2[i]};
        BiquadState output_state{os.s1[i], os.s2[i]};
        const double first = start[i];
        const double span_rise = rise[i];
        double* span = spans[i];
        for (std::uint32_t n = 0; n < length; ++n)
        {
            const double e = first + span_rise * shape[n];
            const double smoothed = envelope_filter.process(envelope_state, e);
            span[n] = output_filter.process(output_state, span[n] * smoothed);
        }
        es.s1[i] = envelope_state.s1;
        es.s2[i] = envelope_state.s2;
        os.s1[i] = output_state.s1;
        os.s2[i] = output_state.s2;
    }
}

using FilterLanes = void (*)(double* const (&)[3], std::uint32_t, const double*, const double (&)[4],
                             const double (&)[4], const LaneFilters&, LaneStates&, const LaneFilters&,
                             LaneStates&) noexcept;

FilterLanes widest_filter_lanes() noexcept
{
#ifdef CORVANE_X86_LANES
    // Any vector unit reported by widest_vector_unit selects the AVX2 routine; builds without
    // CORVANE_X86_LANES have only the plain one.
    if (widest_vector_unit() != VectorUnit::none)
        return filter_lanes_avx2;
#endif
    return filter_lanes_plain;
}
} // namespace

template <typename T, SineEvaluation E>
bool ContiguousChirp<T, E>::render_three(ContiguousChirp* const (&chirps)[3], T* const (&spans)[3],
                                         std::size_t span_length, const T (&f)[3],
                                         const T (&theta)[3], const T (&amplitude)[3]) noexcept
{
    static_assert(std::is_same_v<T, double>, "the lanes hold doubles");
    // All three must share chirps[0]'s frame length, since one raised-cosine table and one loop
    // length serve every lane.
    const std::uint32_t length = chirps[0]->frame_length_;
    // Every check comes before any begin_frame_, so a refusal leaves all oscillators and spans
    // unchanged.
    for (int i = 0; i < 3; ++i)
        if (!chirps[i]->can_render_(spans[i], span_length) || chirps[i]->frame_length_ != length)
            return false;

    Frame frames[3];
    for (int i = 0; i < 3; ++i)
        frames[i] = chirps[i]->begin_frame_(spans[i], f[i], theta[i], amplitude[i]);

    // Value-initialised to zero, which leaves lane 3 with zero coefficients, states, start and
    // rise.
    LaneFilters envelope_filters{}, output_filters{};
    LaneStates envelope_states{}, output_states{};
    double start[4] = {0.0, 0.0, 0.0, 0.0};
    double rise[4] = {0.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < 3; ++i)
    {
        const ContiguousChirp& chirp = *chirps[i];
        // Copies both filters of oscillator i into lane i.
        for (auto [filter, lanes] : {std::pair{&chirp.envelope_filter_, &envelope_filters},
                                     std::pair{&chirp.output_filter_, &output_filters}})
        {
            lanes->b0[i] = filter->b0;
            lanes->b1[i] = filter->b1;
            lanes->b2[i] = filter->b2;
            lanes->a1[i] = filter->a1;
            lanes->a2[i] = filter->a2;
        }
        envelope_states.s1[i] = chirp.envelope_state_.s1;
        envelope_states.s2[i] = chirp.envelope_state_.s2;
        output_states.s1[i] = chirp.output_state_.s1;
        output_states.s2[i] = chirp.output_state_.s2;
        start[i] = frames[i].start_amplitude;
        rise[i] = frames[i].end_amplitude - frames[i].start_amplitude;
    }

    // Chosen once per process; the fade shape depends only on the frame length, which the three
    // share.
    static const FilterLanes filter_lanes = widest_filter_lanes();
    filter_lanes(spans, length, chirps[0]->raised_cosine_.data(), start, rise, envelope_filters,
                 envelope_states, output_filters, output_states);

    // Filter states go back before end_frame_, in the same order render uses.
    for (int i = 0; i < 3; ++i)
    {
        chirps[i]->envelope_state_ = {envelope_states.s1[i], envelope_states.s2[i]};
        chirps[i]->output_state_ = {output_states.s1[i], output_states.s2[i]};
        chirps[i]->end_frame_(frames[i]);
    }
    return true;
}

// Both sine evaluations are built here for double only; the header's extern declarations make
// other files link to these.
template class ContiguousChirp<double>;
template class ContiguousChirp<double, SineEvaluation::scalar>;

} // namespace zv::corvane::v1
