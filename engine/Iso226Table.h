// The equal-loudness data of ISO 226:2003 (Table 1), extended down to 10 Hz, shared read-only by
// every engine.
#pragma once

#include <array>

namespace zv::corvane::v1
{

struct Iso226Row
{
    double frequency = 0.0; // Hz
    double af = 0.0;        // exponent of loudness perception
    double Lu = 0.0;        // dB, transfer function normalised at 1 kHz
    double Tf = 0.0;        // dB, threshold of hearing
};

// 31 rows in ascending frequency, constant-initialised: there is nothing to build at run time, so
// any thread may read it at any moment, static initialisation order included.
extern const std::array<Iso226Row, 31> iso226_table;

// The row values at `frequency`: the first row below the table, the last row above it, linear in
// frequency between rows. The result's `frequency` is the one asked for.
Iso226Row iso226_lookup(double frequency) noexcept;

} // namespace zv::corvane::v1
