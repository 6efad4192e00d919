// A sine oscillator that reaches a new frequency, phase and amplitude at the end of every frame
// without a discontinuity in phase or frequency, and decays over a few frames when its target
// goes away.
#pragma once

#include "Arithmetic.h"
#include "Biquad.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace zv::corvane::v1
{

// How the oscillator evaluates its sines: a frame at a time, four lanes wide with SLEEF's 1-ULP
// sine where the processor has AVX2 (else the C library's), or one std::sin per sample, kept as
// the reference the bulk path is measured and checked against.
enum class SineEvaluation
{
    bulk,
    scalar
};

template <typename T, SineEvaluation evaluation = SineEvaluation::bulk> class ContiguousChirp
{
    static_assert(std::is_floating_point_v<T>, "samples are floating point");

public:
    static constexpr int silent = 0;
    static constexpr int decaying = 1;
    static constexpr int active = 2;

    struct FilterDesign
    {
        double frequency = 0.0;
        double q = 0.0;
    };

    // Sizes everything for frames of `frame_length` samples (all allocation happens here),
    // designs the filters at their start values and leaves the oscillator silent. False for a
    // rate of 0 or a frame shorter than two samples.
    bool setup(std::uint32_t sample_rate, std::uint32_t frame_length);

    // Redesigns both low-passes when any of the four values differs from the design they were
    // last built from; filter states are kept. False when the oscillator has no sample rate or a
    // Q is not above 0: the envelope filter is designed before the output Q is checked, and the
    // stored design changes only on success, so a refused call is tried again next time.
    bool design(double envelope_frequency, double envelope_q, double output_frequency,
                double output_q) noexcept;

    // Which bulk sine the bulk evaluation uses; exact until set.
    void set_arithmetic(Arithmetic arithmetic) noexcept { arithmetic_ = arithmetic; }

    // Silent, with zero end values and zero filter states; `state_frames` is kept.
    void reset() noexcept;

    // Writes one frame into `span` that ends at frequency `f` (Hz), phase `theta` (radians, up to
    // the sine's sign) and amplitude `amplitude`; `f` or `amplitude` 0 means no target. False,
    // touching nothing, before `setup` or when `span` holds fewer than `frame_length` samples.
    bool render(T* span, std::size_t span_length, T f, T theta, T amplitude) noexcept;

    // Renders three oscillators at once, exactly as three render() calls would, with their filter
    // recursions side by side in the lanes of one vector. False, touching nothing, when any of
    // them would refuse its render.
    static bool render_three(ContiguousChirp* const (&chirps)[3], T* const (&spans)[3],
                             std::size_t span_length, const T (&f)[3], const T (&theta)[3],
                             const T (&amplitude)[3]) noexcept;

    int state() const noexcept { return state_; }
    std::uint32_t state_frames() const noexcept { return state_frames_; }
    T frequency() const noexcept { return frequency_; }
    T phase() const noexcept { return phase_; }
    T amplitude() const noexcept { return amplitude_; }
    std::uint32_t sample_rate() const noexcept { return sample_rate_; }
    std::uint32_t frame_length() const noexcept { return frame_length_; }
    T frame_angle() const noexcept { return frame_angle_; }
    const FilterDesign& envelope_design() const noexcept { return envelope_design_; }
    const FilterDesign& output_design() const noexcept { return output_design_; }
    const Biquad& envelope_filter() const noexcept { return envelope_filter_; }
    const Biquad& output_filter() const noexcept { return output_filter_; }

private:
    // The phase at sample n of a frame; n = frame_length is the end of the frame.
    struct PhaseLaw
    {
        enum Kind
        {
            zero,
            linear,
            quintic
        };
        Kind kind = zero;
        T start = 0; // linear: the phase at n = 0
        T speed = 0; // linear: the frequency
        T c0 = 0, c1 = 0, c2 = 0, h0 = 0, h1 = 0, h2 = 0;
    };

    struct Deviation
    {
        T deviation = 0;
        T predicted = 0;
    };

    // What a frame moves to, decided before its samples are made and stored after.
    struct Frame
    {
        PhaseLaw law;
        int next = silent;
        T start_amplitude = 0;
        T end_frequency = 0;
        T end_amplitude = 0;
    };

    bool can_render_(const T* span, std::size_t span_length) const noexcept;
    // The state transition, the phase law and the frame's unfiltered sines in `span`.
    Frame begin_frame_(T* span, T f, T theta, T amplitude) noexcept;
    void end_frame_(const Frame& frame) noexcept;

    PhaseLaw silence_() const noexcept;
    PhaseLaw linear_() const noexcept;
    PhaseLaw fifth_order_(T f, T theta) const noexcept;
    PhaseLaw phase_law_(T f, T theta) const noexcept;
    Deviation phase_deviation_(T f, T theta) const noexcept;

    T phase_at_(const PhaseLaw& law, std::uint32_t n) const noexcept;
    void fill_phases_(const PhaseLaw& law, T* out) const noexcept;
    void sine_(T* x, std::size_t count) const noexcept;

    Arithmetic arithmetic_ = Arithmetic::exact;
    std::uint32_t state_frames_ = 0;
    std::uint32_t sample_rate_ = 0;
    std::uint32_t frame_length_ = 0;
    T sample_period_ = 0;
    T inverse_length_ = 0;
    T inverse_span_ = 0;
    T frame_angle_ = 0;
    T phase_period_ = 0;
    int state_ = silent;
    T frequency_ = 0;
    T phase_ = 0;
    T amplitude_ = 0;
    T ratio_high_ = T(1.4);
    T ratio_low_ = T(0.8);
    FilterDesign envelope_design_;
    FilterDesign output_design_;
    Biquad envelope_filter_;
    BiquadState envelope_state_;
    Biquad output_filter_;
    BiquadState output_state_;

    // (1 - cos(pi n / (L - 1))) / 2 for n < L: the fade shape depends only on the frame length.
    std::vector<T> raised_cosine_;
};

extern template class ContiguousChirp<double>;
extern template class ContiguousChirp<double, SineEvaluation::scalar>;

} // namespace zv::corvane::v1
