/*
 * Works out once per process which vector unit the kernels may use: it reads the processor's
 * feature flags and may then be lowered by the CORVANE_VECTOR_UNIT environment variable.
 */
#include "VectorUnit.h"

#include <cstdlib>
#include <cstring>

namespace zv::corvane::v1
{
namespace
{
VectorUnit detect() noexcept
{
    VectorUnit unit = VectorUnit::none;
#if defined(__x86_64__) || defined(__i386__)
    // Required before __builtin_cpu_supports when that runs ahead of constructors.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        unit = VectorUnit::avx2;
    // AVX-512 is granted only on top of AVX2 with FMA, and needs both the F and VL subsets.
    if (unit == VectorUnit::avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl"))
        unit = VectorUnit::avx512;
#endif
    // The variable can only lower the unit: "avx2" matters only from AVX-512, and other values are
    // ignored.
    if (const char* cap = std::getenv("CORVANE_VECTOR_UNIT"))
    {
        if (std::strcmp(cap, "none") == 0)
            unit = VectorUnit::none;
        else if (std::strcmp(cap, "avx2") == 0 && unit == VectorUnit::avx512)
            unit = VectorUnit::avx2;
    }
    return unit;
}
} // namespace

VectorUnit widest_vector_unit() noexcept
{
    // detect runs once, on the first call.
    static const VectorUnit unit = detect();
    return unit;
}

} // namespace zv::corvane::v1
