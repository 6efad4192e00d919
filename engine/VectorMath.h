// Sines, hyperbolic tangents, phases, magnitudes and logarithms of whole buffers, the widest the
// processor allows. Exact: SLEEF's 1-ULP functions four lanes wide where the processor has AVX2,
// else the C library's one by one. Fast: SLEEF's 3.5-ULP functions eight lanes wide with AVX-512
// (four with AVX2), still in double precision. The choice of unit is made once per process.
#pragma once

#include "Arithmetic.h"

#include <cstddef>

namespace zv::corvane::v1
{

struct VectorMath
{
    // x[i] := sin(x[i]).
    static void sin(double* x, std::size_t count, Arithmetic arithmetic = Arithmetic::exact) noexcept;
    // y[i] := tanh(x[i]); x and y may be the same buffer.
    static void tanh(const double* x, double* y, std::size_t count,
                     Arithmetic arithmetic = Arithmetic::exact) noexcept;
};

} // namespace zv::corvane::v1
