#include "VectorMath.h"

#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#include <sleef.h>
#define CORVANE_X86_VECTOR_MATH 1
// sleef.h declares its 256-bit functions only to code built for AVX; these are called only after
// the processor has said it has AVX2 and FMA.
extern "C" __m256d Sleef_sind4_u10avx2(__m256d);
extern "C" __m256d Sleef_tanhd4_u10avx2(__m256d);
#endif

namespace zv::corvane::v1
{
namespace
{
using SineBlock = void (*)(double*, std::size_t) noexcept;
using TanhBlock = void (*)(const double*, double*, std::size_t) noexcept;

void sine_plain(double* x, std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
        x[i] = std::sin(x[i]);
}

void tanh_plain(const double* x, double* y, std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
        y[i] = std::tanh(x[i]);
}

#ifdef CORVANE_X86_VECTOR_MATH
__attribute__((target("avx2,fma"))) void tanh_avx2(const double* x, double* y, std::size_t count) noexcept
{
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
        _mm256_storeu_pd(y + i, Sleef_tanhd4_u10avx2(_mm256_loadu_pd(x + i)));
    tanh_plain(x + i, y + i, count - i);
}

__attribute__((target("avx2,fma"))) void sine_avx2(double* x, std::size_t count) noexcept
{
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
        _mm256_storeu_pd(x + i, Sleef_sind4_u10avx2(_mm256_loadu_pd(x + i)));
    sine_plain(x + i, count - i);
}

bool has_avx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
#endif

// Four lanes of AVX2 or the C library one value at a time: measured on the oscillators' phases
// (which run far past 2 pi), SLEEF's two-lane SSE2 sine is no faster than the C library's,
// and 512-bit arithmetic can lower the clock of the whole core on some processors and so slow
// the host's other work.
SineBlock widest_sine() noexcept
{
#ifdef CORVANE_X86_VECTOR_MATH
    if (has_avx2())
        return sine_avx2;
#endif
    return sine_plain;
}

// The C library's tanh is quick only for tiny arguments; on a driven low band SLEEF's four-lane
// tanh takes about half its time.
TanhBlock widest_tanh() noexcept
{
#ifdef CORVANE_X86_VECTOR_MATH
    if (has_avx2())
        return tanh_avx2;
#endif
    return tanh_plain;
}
} // namespace

void VectorMath::sin(double* x, std::size_t count) noexcept
{
    static const SineBlock sine = widest_sine();
    sine(x, count);
}

void VectorMath::tanh(const double* x, double* y, std::size_t count) noexcept
{
    static const TanhBlock hyperbolic_tangent = widest_tanh();
    hyperbolic_tangent(x, y, count);
}

} // namespace zv::corvane::v1
