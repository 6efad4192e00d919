// Sines and hyperbolic tangents of whole buffers: SLEEF's 1-ULP functions four lanes wide where the
// processor has AVX2, else the C library's one by one. The choice is made once per process.
#pragma once

#include <cstddef>

namespace zv::corvane::v1
{

struct VectorMath
{
    // x[i] := sin(x[i]).
    static void sin(double* x, std::size_t count) noexcept;
    // y[i] := tanh(x[i]); x and y may be the same buffer.
    static void tanh(const double* x, double* y, std::size_t count) noexcept;
};

} // namespace zv::corvane::v1
