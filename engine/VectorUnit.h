// The widest vector unit the engine's hand-written kernels may use: what the processor has,
// detected once per process, capped by the environment variable CORVANE_VECTOR_UNIT ("avx2" or
// "none") so that the narrower paths can be run and checked on a machine that has more.
#pragma once

namespace zv::corvane::v1
{

enum class VectorUnit
{
    none,
    avx2,   // with FMA
    avx512, // AVX-512 F and VL, with AVX2 and FMA
};

VectorUnit widest_vector_unit() noexcept;

} // namespace zv::corvane::v1
