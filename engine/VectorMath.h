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
    // phase[i] := arg x[i] for `count` complex values stored as (re, im) pairs.
    static void phases(const double* x, double* phase, std::size_t count, Arithmetic arithmetic) noexcept;
    // magnitude[i] := |x[i]|: exact by the C library's hypot, fast by the root of the squares
    // (the audio's magnitudes are far from where squaring overflows).
    static void magnitudes(const double* x, double* magnitude, std::size_t count, Arithmetic arithmetic) noexcept;
    // sums[0] := 0 and sums[i + 1] := |x[0]| + ... + |x[i]| over `count` complex values, each
    // magnitude the root of the squares. Exact: added one by one in order; fast: eight at a time
    // by a prefix sum in the lanes, which rounds differently.
    static void running_magnitudes(const double* x, double* sums, std::size_t count,
                                   Arithmetic arithmetic) noexcept;
    // x[i] := cos(x[i]), for arguments within a few turns.
    static void cos(double* x, std::size_t count, Arithmetic arithmetic) noexcept;
    // x[i] := 10^x[i].
    static void exp10(double* x, std::size_t count, Arithmetic arithmetic) noexcept;
    // x[i] := ln x[i].
    static void log(double* x, std::size_t count, Arithmetic arithmetic) noexcept;
};

} // namespace zv::corvane::v1
