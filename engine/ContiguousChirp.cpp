#include "ContiguousChirp.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#include <sleef.h>
#define CORVANE_X86_SINE 1
// sleef.h declares its 256-bit functions only to code built for AVX; this one is called only
// after the processor has said it has AVX2 and FMA.
extern "C" __m256d Sleef_sind4_u10avx2(__m256d);
#endif

namespace zv::corvane::v1
{
namespace
{
constexpr double pi = 3.14159265358979323846;

using SineBlock = void (*)(double*, std::size_t) noexcept;

void sine_plain(double* x, std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
        x[i] = std::sin(x[i]);
}

#ifdef CORVANE_X86_SINE
__attribute__((target("avx2,fma"))) void sine_avx2(double* x, std::size_t count) noexcept
{
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
        _mm256_storeu_pd(x + i, Sleef_sind4_u10avx2(_mm256_loadu_pd(x + i)));
    sine_plain(x + i, count - i);
}
#endif

// Four lanes of AVX2 or the C library's sine one by one: measured on the oscillators' phases
// (which run far past 2 pi), SLEEF's two-lane SSE2 sine is no faster than the C library's, and
// 512-bit arithmetic, about 1 us faster per oscillator and frame, can lower the clock of the
// whole core on some processors and so slow the host's other work.
SineBlock widest_sine() noexcept
{
#ifdef CORVANE_X86_SINE
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return sine_avx2;
#endif
    return sine_plain;
}

void bulk_sine(double* x, std::size_t count) noexcept
{
    // Chosen once per process; every later call reads the pointer.
    static const SineBlock sine = widest_sine();
    sine(x, count);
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
    frame_angle_ = T(2) * T(pi) * sample_period_ * static_cast<T>(frame_length);
    phase_period_ = T(pi);
    ratio_high_ = T(1.4);
    ratio_low_ = T(0.8);
    for (std::uint32_t n = 0; n < frame_length; ++n)
        raised_cosine_[n] = (T(1) - std::cos(T(pi) * static_cast<T>(n) * inverse_span_)) / T(2);

    envelope_filter_ = Biquad::lowpass(12.0, 0.7, sample_rate);
    output_filter_ = Biquad::lowpass(300.0, 2.0, sample_rate);
    envelope_design_ = {12.0, 0.7};
    output_design_ = {300.0, 2.0};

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
    const T predicted = (fp + f) * frame_angle_ / T(2) + phase_;

    // k stays a whole number in floating point: no integer conversion to overflow, however far
    // the running phase has grown.
    const T k = std::round((theta - predicted) / phase_period_);
    T deviation = std::fmod(k * phase_period_ + predicted - theta, T(pi));
    // A target and its opposite are the same target: the sine only changes sign.
    if (deviation > T(pi) / T(2))
        deviation -= T(pi);
    else if (deviation < -T(pi) / T(2))
        deviation += T(pi);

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
    const T w0 = frame_angle_ * frequency_;
    const T w1 = frame_angle_ * f;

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
void ContiguousChirp<T, E>::sine_(T* x, std::size_t count) noexcept
{
    if constexpr (E == SineEvaluation::bulk && std::is_same_v<T, double>)
        bulk_sine(x, count);
    else
        for (std::size_t i = 0; i < count; ++i)
            x[i] = std::sin(x[i]);
}

template <typename T, SineEvaluation E>
bool ContiguousChirp<T, E>::render(T* span, std::size_t span_length, T f, T theta,
                                   T amplitude) noexcept
{
    const std::uint32_t length = frame_length_;
    if (length == 0 || span == nullptr || span_length < length)
        return false;

    // A NaN counts as different from 0, so it is a target.
    const bool target = f != T(0) && amplitude != T(0);
    int next = silent;
    switch (state_)
    {
    case silent:
        next = target ? active : silent;
        break;
    case decaying:
        next = target ? active : (state_frames_ < 6 ? decaying : silent);
        break;
    default:
        next = target ? active : decaying;
        break;
    }
    state_frames_ = next == state_ ? state_frames_ + 1 : 0;

    PhaseLaw law;
    T end_frequency = T(0);
    T end_amplitude = T(0);
    if (next == decaying && state_frames_ < 6)
    {
        law = linear_();
        end_frequency = frequency_;
        end_amplitude = amplitude_ / std::ldexp(T(1), static_cast<int>(state_frames_) + 1);
    }
    else if (next == decaying)
    {
        // The last decaying frame fades to nothing.
        law = fifth_order_(frequency_, T(0));
        end_frequency = frequency_;
    }
    else if (next == active)
    {
        law = phase_law_(f, theta);
        end_frequency = f;
        end_amplitude = amplitude;
    }
    else
        law = silence_();

    fill_phases_(law, span);
    if (law.kind != PhaseLaw::zero) // sin(0) is 0 exactly
        sine_(span, length);

    // Both filters run on every frame, whatever the state, so their tails carry on into silence.
    // Filters and states are worked on as local copies: written through `span`, which could alias
    // them, they would go through memory on every sample.
    const T start_amplitude = amplitude_;
    const T rise = end_amplitude - start_amplitude;
    const T* shape = raised_cosine_.data();
    const Biquad envelope_filter = envelope_filter_;
    const Biquad output_filter = output_filter_;
    BiquadState envelope_state = envelope_state_;
    BiquadState output_state = output_state_;
    for (std::uint32_t n = 0; n < length; ++n)
    {
        const T e = start_amplitude + rise * shape[n];
        const double smoothed = envelope_filter.process(envelope_state, e);
        span[n] = static_cast<T>(output_filter.process(output_state, span[n] * smoothed));
    }
    envelope_state_ = envelope_state;
    output_state_ = output_state;

    phase_ = phase_at_(law, length);
    frequency_ = end_frequency;
    amplitude_ = end_amplitude;
    state_ = next;
    return true;
}

template class ContiguousChirp<double>;
template class ContiguousChirp<double, SineEvaluation::scalar>;

} // namespace zv::corvane::v1
