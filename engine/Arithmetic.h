// How closely the engine's bulk arithmetic follows plain double precision.
#pragma once

namespace zv::corvane::v1
{

enum class Arithmetic
{
    // Every value within 1 ULP of the C library's: the reference the fast path is checked against.
    exact,
    // Lower-accuracy bulk functions and the widest vectors the processor has; the output stays
    // within 1e-6 of full scale of the exact path's.
    fast
};

} // namespace zv::corvane::v1
