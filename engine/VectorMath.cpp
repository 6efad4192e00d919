/*
 * Applies sine, tanh, phase, magnitude, running magnitude sums, cosine, exp10 and log to whole
 * buffers of doubles. Each call picks exact or fast arithmetic, and the process picks once between
 * scalar C library loops and SLEEF kernels four or eight lanes wide. Each wide kernel works in
 * full blocks of lanes and passes the remainder to a narrower kernel or a scalar loop, so any
 * count, zero included, is accepted. Complex inputs are interleaved (re, im) pairs, which split
 * separates eight at a time. The unit choice comes from widest_vector_unit and is cached in
 * function-local statics.
 */
#include "VectorMath.h"

#include "VectorUnit.h"

#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#include <sleef.h>
// Gates every x86 kernel and every dispatch test below; on other targets only the scalar loops are
// compiled.
#define CORVANE_X86_VECTOR_MATH 1
// sleef.h declares its wide functions only to code built for those units; these are called only
// after the processor has said it has them.
extern "C" __m256d Sleef_sind4_u10avx2(__m256d);
extern "C" __m256d Sleef_tanhd4_u10avx2(__m256d);
extern "C" __m256d Sleef_sind4_u35avx2(__m256d);
extern "C" __m256d Sleef_tanhd4_u35avx2(__m256d);
// The eight-lane functions serve only fast arithmetic: exact arithmetic never goes past four
// lanes.
extern "C" __m512d Sleef_sind8_u35avx512f(__m512d);
extern "C" __m512d Sleef_tanhd8_u35avx512f(__m512d);
extern "C" __m512d Sleef_atan2d8_u35avx512f(__m512d, __m512d);
extern "C" __m512d Sleef_logd8_u35avx512f(__m512d);
extern "C" __m512d Sleef_cosd8_u35avx512f(__m512d);
extern "C" __m512d Sleef_exp10d8_u10avx512f(__m512d);
#endif

namespace zv::corvane::v1
{
namespace
{
using SineBlock = void (*)(double*, std::size_t) noexcept;
using TanhBlock = void (*)(const double*, double*, std::size_t) noexcept;

// Scalar fallback, and the tail handler for the wide sine kernels; std::sin accepts any range, so
// tails need no reduction.
void sine_plain(double* x, std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
        x[i] = std::sin(x[i]);
}

// Reads x[i] before writing y[i], so x and y may be the same buffer.
void tanh_plain(const double* x, double* y, std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
        y[i] = std::tanh(x[i]);
}

#ifdef CORVANE_X86_VECTOR_MATH
// 2 pi in two parts, so that x - k 2 pi keeps every bit of x's fraction for any k a phase reaches.
constexpr double two_pi_high = 6.28318530717958623200e+00;
constexpr double two_pi_low = 2.44929359829470635445e-16;
constexpr double inverse_two_pi = 0.15915494309189533577;

__attribute__((target("avx2,fma"))) void tanh_avx2(const double* x, double* y, std::size_t count) noexcept
{
    std::size_t i = 0;
    // Only whole blocks of four are loaded, so nothing past count is read: with count 10, blocks
    // start at 0 and 4 and the last 2 values go to tanh_plain.
    for (; i + 4 <= count; i += 4)
        _mm256_storeu_pd(y + i, Sleef_tanhd4_u10avx2(_mm256_loadu_pd(x + i)));
    tanh_plain(x + i, y + i, count - i);
}

// Exact path: no reduction here, so SLEEF reduces the full argument itself and keeps its 1-ULP
// bound.
__attribute__((target("avx2,fma"))) void sine_avx2(double* x, std::size_t count) noexcept
{
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
        _mm256_storeu_pd(x + i, Sleef_sind4_u10avx2(_mm256_loadu_pd(x + i)));
    sine_plain(x + i, count - i);
}

// The oscillators' phases run far past 2 pi, where SLEEF's reduction takes its slow path: the
// argument is brought into [-pi, pi] first, exactly but for the last bits.
__attribute__((target("avx2,fma"))) void sine_fast_avx2(double* x, std::size_t count) noexcept
{
    const __m256d inverse = _mm256_set1_pd(inverse_two_pi);
    const __m256d high = _mm256_set1_pd(two_pi_high);
    const __m256d low = _mm256_set1_pd(two_pi_low);
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m256d v = _mm256_loadu_pd(x + i);
        // k is the nearest whole number of turns in v.
        const __m256d k = _mm256_round_pd(_mm256_mul_pd(v, inverse), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        // The inner fnmadd subtracts k times the high part with a single rounding, and the outer
        // one then subtracts k times the low part. For example, x = 7.0 gives k = 1 and r close to
        // 0.7168, whose sine equals sin(7.0) because they differ by one turn.
        const __m256d r = _mm256_fnmadd_pd(k, low, _mm256_fnmadd_pd(k, high, v));
        _mm256_storeu_pd(x + i, Sleef_sind4_u35avx2(r));
    }
    // The tail of up to three values is not reduced; sine_plain handles any range.
    sine_plain(x + i, count - i);
}

__attribute__((target("avx2,fma"))) void tanh_fast_avx2(const double* x, double* y, std::size_t count) noexcept
{
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
        _mm256_storeu_pd(y + i, Sleef_tanhd4_u35avx2(_mm256_loadu_pd(x + i)));
    tanh_plain(x + i, y + i, count - i);
}

__attribute__((target("avx512f,avx2,fma"))) void sine_fast_avx512(double* x, std::size_t count) noexcept
{
    const __m512d inverse = _mm512_set1_pd(inverse_two_pi);
    const __m512d high = _mm512_set1_pd(two_pi_high);
    const __m512d low = _mm512_set1_pd(two_pi_low);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m512d v = _mm512_loadu_pd(x + i);
        const __m512d turns = _mm512_mul_pd(v, inverse);
        // Masked forms here: the plain ones leave a register undefined, which the compiler warns of.
        const __m512d k = _mm512_mask_roundscale_pd(turns, 0xff, turns, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        const __m512d r = _mm512_fnmadd_pd(k, low, _mm512_fnmadd_pd(k, high, v));
        _mm512_storeu_pd(x + i, Sleef_sind8_u35avx512f(r));
    }
    // A remainder of up to seven values goes through the four-lane fast sine and then the scalar
    // loop: count 13 is one block of eight, one of four and one scalar value.
    sine_fast_avx2(x + i, count - i);
}

__attribute__((target("avx512f,avx2,fma"))) void tanh_fast_avx512(const double* x, double* y,
                                                                  std::size_t count) noexcept
{
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm512_storeu_pd(y + i, Sleef_tanhd8_u35avx512f(_mm512_loadu_pd(x + i)));
    // The same remainder cascade as the fast sine: up to seven values pass through four lanes,
    // then the scalar loop.
    tanh_fast_avx2(x + i, y + i, count - i);
}

// The real and the imaginary parts of eight complex values.
__attribute__((target("avx512f"))) inline void split(const double* xy, __m512d& re, __m512d& im) noexcept
{
    const __m512d a = _mm512_loadu_pd(xy);
    const __m512d b = _mm512_loadu_pd(xy + 8);
    // Index bit 3 picks b over a, and _mm512_set_epi64 lists the top lane first. Lane j therefore
    // gets pair element 2j, which is the real part, and the next line takes the odd elements, the
    // imaginary parts.
    re = _mm512_permutex2var_pd(a, _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0), b);
    im = _mm512_permutex2var_pd(a, _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1), b);
}

__attribute__((target("avx512f,avx2,fma"))) void phases_fast_avx512(const double* x, double* phase,
                                                                    std::size_t count) noexcept
{
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        __m512d re, im;
        split(x + 2 * i, re, im);
        // Imaginary part first, as std::atan2 takes it; results lie in [-pi, pi].
        _mm512_storeu_pd(phase + i, Sleef_atan2d8_u35avx512f(im, re));
    }
    for (; i < count; ++i)
        phase[i] = std::atan2(x[2 * i + 1], x[2 * i]);
}

__attribute__((target("avx512f,avx2,fma"))) void magnitudes_fast_avx512(const double* x, double* magnitude,
                                                                        std::size_t count) noexcept
{
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        __m512d re, im;
        split(x + 2 * i, re, im);
        const __m512d squares = _mm512_add_pd(_mm512_mul_pd(re, re), _mm512_mul_pd(im, im));
        // A full mask makes this the plain square root.
        _mm512_storeu_pd(magnitude + i, _mm512_mask_sqrt_pd(squares, 0xff, squares));
    }
    for (; i < count; ++i)
        magnitude[i] = std::sqrt(x[2 * i] * x[2 * i] + x[2 * i + 1] * x[2 * i + 1]);
}

__attribute__((target("avx512f,avx2,fma"))) void log_fast_avx512(double* x, std::size_t count) noexcept
{
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm512_storeu_pd(x + i, Sleef_logd8_u35avx512f(_mm512_loadu_pd(x + i)));
    for (; i < count; ++i)
        x[i] = std::log(x[i]);
}

__attribute__((target("avx512f,avx2,fma"))) void cos_fast_avx512(double* x, std::size_t count) noexcept
{
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm512_storeu_pd(x + i, Sleef_cosd8_u35avx512f(_mm512_loadu_pd(x + i)));
    for (; i < count; ++i)
        x[i] = std::cos(x[i]);
}

__attribute__((target("avx512f,avx2,fma"))) void exp10_fast_avx512(double* x, std::size_t count) noexcept
{
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm512_storeu_pd(x + i, Sleef_exp10d8_u10avx512f(_mm512_loadu_pd(x + i)));
    for (; i < count; ++i)
        x[i] = std::pow(10.0, x[i]);
}

__attribute__((target("avx512f,avx2,fma"))) void running_magnitudes_fast_avx512(const double* x, double* sums,
                                                                                std::size_t count) noexcept
{
    // Each permute shifts the lanes up, so lane j takes lane j - 1, j - 2 or j - 4. Each mask
    // zeroes the lanes that have nothing below them.
    const __m512i by_one = _mm512_set_epi64(6, 5, 4, 3, 2, 1, 0, 0);
    const __m512i by_two = _mm512_set_epi64(5, 4, 3, 2, 1, 0, 0, 0);
    const __m512i by_four = _mm512_set_epi64(3, 2, 1, 0, 0, 0, 0, 0);
    const __m512i last = _mm512_set1_epi64(7);
    __m512d carry = _mm512_setzero_pd();
    sums[0] = 0.0;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        __m512d re, im;
        split(x + 2 * i, re, im);
        const __m512d squares = _mm512_add_pd(_mm512_mul_pd(re, re), _mm512_mul_pd(im, im));
        __m512d m = _mm512_mask_sqrt_pd(squares, 0xff, squares);
        // Three shift-and-add steps leave lane j holding m0 + ... + mj. For magnitudes 1 to 8 the
        // lanes go to 1, 3, 5, ... 15, then 1, 3, 6, 10, 14, ... 26, and finally 1, 3, 6, 10, 15,
        // 21, 28, 36.
        m = _mm512_add_pd(m, _mm512_maskz_permutexvar_pd(0xfe, by_one, m));
        m = _mm512_add_pd(m, _mm512_maskz_permutexvar_pd(0xfc, by_two, m));
        m = _mm512_add_pd(m, _mm512_maskz_permutexvar_pd(0xf0, by_four, m));
        // carry holds the total of all earlier blocks, so each stored entry is a running sum from
        // index 0.
        m = _mm512_add_pd(m, carry);
        _mm512_storeu_pd(sums + i + 1, m);
        // Broadcasts lane 7, this block's running total, to every lane for the next block.
        carry = _mm512_maskz_permutexvar_pd(0xff, last, m);
    }
    // Resumes from the last total written, or from sums[0] = 0 when no full block ran. With count
    // 10, the loop writes sums[1..8], and the tail adds pairs 8 and 9 into sums[9] and sums[10].
    double sum = sums[i];
    for (; i < count; ++i)
    {
        sum += std::sqrt(x[2 * i] * x[2 * i] + x[2 * i + 1] * x[2 * i + 1]);
        sums[i + 1] = sum;
    }
}

bool has_avx2() noexcept
{
    // Any unit other than none includes AVX2 and FMA, so this is true on AVX-512 machines too.
    return widest_vector_unit() != VectorUnit::none;
}

bool has_avx512() noexcept
{
    return widest_vector_unit() == VectorUnit::avx512;
}
#endif

// Exact: four lanes of AVX2 or the C library one value at a time (SLEEF's two-lane SSE2 sine is
// no faster than the C library's on the oscillators' phases).
SineBlock exact_sine() noexcept
{
#ifdef CORVANE_X86_VECTOR_MATH
    // Exact sine stays at four lanes even where AVX-512 is present.
    if (has_avx2())
        return sine_avx2;
#endif
    return sine_plain;
}

// The C library's tanh is quick only for tiny arguments; on a driven low band SLEEF's four-lane
// tanh takes about half its time.
TanhBlock exact_tanh() noexcept
{
#ifdef CORVANE_X86_VECTOR_MATH
    if (has_avx2())
        return tanh_avx2;
#endif
    return tanh_plain;
}

SineBlock fast_sine() noexcept
{
#ifdef CORVANE_X86_VECTOR_MATH
    // AVX-512 is tested first, because has_avx2 is also true there.
    if (has_avx512())
        return sine_fast_avx512;
    if (has_avx2())
        return sine_fast_avx2;
#endif
    return sine_plain;
}

TanhBlock fast_tanh() noexcept
{
#ifdef CORVANE_X86_VECTOR_MATH
    if (has_avx512())
        return tanh_fast_avx512;
    if (has_avx2())
        return tanh_fast_avx2;
#endif
    return tanh_plain;
}
// The unit test runs once, on the first call; exact arithmetic never takes the eight-lane kernels.
bool fast_and_wide(Arithmetic arithmetic) noexcept
{
#ifdef CORVANE_X86_VECTOR_MATH
    static const bool wide = has_avx512();
    return arithmetic == Arithmetic::fast && wide;
#else
    (void)arithmetic;
    return false;
#endif
}
} // namespace

// Without fast arithmetic and AVX-512, the scalar atan2 runs whichever arithmetic was asked for.
void VectorMath::phases(const double* x, double* phase, std::size_t count, Arithmetic arithmetic) noexcept
{
#ifdef CORVANE_X86_VECTOR_MATH
    if (fast_and_wide(arithmetic))
        return phases_fast_avx512(x, phase, count);
#endif
    for (std::size_t i = 0; i < count; ++i)
        phase[i] = std::atan2(x[2 * i + 1], x[2 * i]);
}

void VectorMath::magnitudes(const double* x, double* magnitude, std::size_t count, Arithmetic arithmetic) noexcept
{
#ifdef CORVANE_X86_VECTOR_MATH
    if (fast_and_wide(arithmetic))
        return magnitudes_fast_avx512(x, magnitude, count);
#endif
    // Fast arithmetic without AVX-512 takes the root of the squares in scalar code. Exact
    // arithmetic uses hypot, which avoids overflow and underflow in the squaring.
    if (arithmetic == Arithmetic::fast)
        for (std::size_t i = 0; i < count; ++i)
            magnitude[i] = std::sqrt(x[2 * i] * x[2 * i] + x[2 * i + 1] * x[2 * i + 1]);
    else
        for (std::size_t i = 0; i < count; ++i)
            magnitude[i] = std::hypot(x[2 * i], x[2 * i + 1]);
}

void VectorMath::running_magnitudes(const double* x, double* sums, std::size_t count, Arithmetic arithmetic) noexcept
{
#ifdef CORVANE_X86_VECTOR_MATH
    if (fast_and_wide(arithmetic))
        return running_magnitudes_fast_avx512(x, sums, count);
#endif
    // One formula for both arithmetics here; sums must hold count + 1 entries.
    double sum = 0.0;
    sums[0] = 0.0;
    for (std::size_t i = 0; i < count; ++i)
    {
        sum += std::sqrt(x[2 * i] * x[2 * i] + x[2 * i + 1] * x[2 * i + 1]);
        sums[i + 1] = sum;
    }
}

void VectorMath::cos(double* x, std::size_t count, Arithmetic arithmetic) noexcept
{
#ifdef CORVANE_X86_VECTOR_MATH
    if (fast_and_wide(arithmetic))
        return cos_fast_avx512(x, count);
#endif
    for (std::size_t i = 0; i < count; ++i)
        x[i] = std::cos(x[i]);
}

void VectorMath::exp10(double* x, std::size_t count, Arithmetic arithmetic) noexcept
{
#ifdef CORVANE_X86_VECTOR_MATH
    if (fast_and_wide(arithmetic))
        return exp10_fast_avx512(x, count);
#endif
    // No exp10 in the C++ standard library, so pow with base 10 serves.
    for (std::size_t i = 0; i < count; ++i)
        x[i] = std::pow(10.0, x[i]);
}

void VectorMath::log(double* x, std::size_t count, Arithmetic arithmetic) noexcept
{
#ifdef CORVANE_X86_VECTOR_MATH
    if (fast_and_wide(arithmetic))
        return log_fast_avx512(x, count);
#endif
    for (std::size_t i = 0; i < count; ++i)
        x[i] = std::log(x[i]);
}

void VectorMath::sin(double* x, std::size_t count, Arithmetic arithmetic) noexcept
{
    // Both kernels are picked on the first call; C++ guarantees this initialisation runs once even
    // when threads race.
    static const SineBlock exact = exact_sine();
    static const SineBlock fast = fast_sine();
    (arithmetic == Arithmetic::fast ? fast : exact)(x, count);
}

void VectorMath::tanh(const double* x, double* y, std::size_t count, Arithmetic arithmetic) noexcept
{
    static const TanhBlock exact = exact_tanh();
    static const TanhBlock fast = fast_tanh();
    (arithmetic == Arithmetic::fast ? fast : exact)(x, y, count);
}

} // namespace zv::corvane::v1
