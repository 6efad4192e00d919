// Shapes each channel's spectrum into the low band that feeds the saturation path: a harmonic
// comb on sub C's partial and a per-bin low-pass weighting.
#pragma once

#include "Arithmetic.h"

#include <cstdint>
#include <vector>

namespace zv::corvane::v1
{

struct LowBandFilter
{
    std::uint32_t bins = 0;
    std::uint32_t nyquist = 0;
    double bin_width = 0.0;
    double cut_max_db = 9.0;
    double cut_min_db = 3.0;
    double level_low = 0.01;
    double level_high = 0.2;
    std::uint32_t multiple = 4;
    // What the weighting table was last built from. The construction values never match a real
    // setting, so the first update always builds the table.
    double corner = 100.0;
    double slope = 1.0;
    double offset = 0.005;
    std::vector<double> gain_curve;
    std::vector<double> weighting;
    // Fast arithmetic takes the comb's cosines and powers of ten in bulk, through these.
    Arithmetic arithmetic = Arithmetic::exact;
    std::vector<double> comb_low;
    std::vector<double> comb_high;

    void prepare(std::uint32_t bin_count, std::uint32_t nyquist_frequency, double width);

    // Rebuilds the weighting only when corner, slope or offset changed (a NaN always counts as a
    // change); never allocates.
    void update_weighting(double new_corner, double new_slope, double new_offset,
                          std::uint32_t new_multiple) noexcept;

    // The comb for sub C's partial at `frequency` with plain amplitude `level` (0, 0 when there is
    // none): false when the partial is not below Nyquist or the table has the wrong size.
    bool build_comb(double frequency, double level) noexcept;

private:
    void fill_comb_in_bulk_(double frequency, double depth) noexcept;
};

} // namespace zv::corvane::v1
