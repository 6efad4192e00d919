/*
 * Builds two per-bin gain tables for one channel's spectrum. The weighting stays flat up to a
 * point below the corner, then loses dB as the square of a line in frequency. The comb works
 * around a partial's harmonics, with a depth that follows the partial's level. prepare sizes every
 * table and must run first. update_weighting refreshes the weighting when its settings change.
 * build_comb fills gain_curve, either per bin or, with fast arithmetic, by staging cosines and
 * powers of ten in comb_low and comb_high for VectorMath. Both paths take their gains and region
 * edges from comb_shape.
 */
#include "LowBandFilter.h"

#include "VectorMath.h"

#include <algorithm>
#include <cmath>

namespace zv::corvane::v1
{
namespace
{
constexpr double two_pi = 2.0 * 3.14159265358979323846;

// The comb's cut and boost gains, where its raised cosines end and where its fade ends: the same
// for the exact and the bulk tables.
struct CombShape
{
    double g_lo, g_hi, comb_end, fade_end;
};

// The cut and boost are ∓depth dB as gains. The raised cosines end at multiple harmonics (at least
// the fundamental) and the fade ends two harmonics later. Example: 50 Hz, depth 6, multiple 4 give
// g_lo ≈ 0.501, g_hi ≈ 1.995, comb_end 200 Hz and fade_end 300 Hz.
CombShape comb_shape(double frequency, double depth, std::uint32_t multiple) noexcept
{
    const double m = static_cast<double>(multiple);
    return {std::pow(10.0, -depth / 20.0), std::pow(10.0, depth / 20.0), std::max(frequency, m * frequency),
            (m + 2.0) * frequency};
}
} // namespace

void LowBandFilter::prepare(std::uint32_t bin_count, std::uint32_t nyquist_frequency, double width)
{
    bins = bin_count;
    nyquist = nyquist_frequency;
    bin_width = width;
    cut_max_db = 9.0;
    cut_min_db = 3.0;
    level_low = 0.01;
    level_high = 0.2;
    multiple = 4;
    corner = 100.0;
    slope = 1.0;
    offset = 0.005;
    // Each table gets one entry per bin. The later methods check these sizes instead of resizing,
    // so none of them allocates.
    gain_curve.assign(bin_count, 0.0);
    comb_low.assign(bin_count, 0.0);
    comb_high.assign(bin_count, 0.0);
    weighting.assign(bin_count, 0.0);
}

void LowBandFilter::update_weighting(double new_corner, double new_slope, double new_offset,
                                     std::uint32_t new_multiple) noexcept
{
    const bool changed = new_corner != corner || new_slope != slope || new_offset != offset;
    if (changed)
    {
        // A table of the wrong size returns at once, leaving the weighting, the stored settings
        // and multiple all unchanged.
        if (weighting.size() != bins)
            return;

        const double root3 = std::sqrt(3.0);
        // flat_end is where h = s * (x - corner) + sqrt(3) reaches zero, so the loss rises from 0
        // dB there and is 3 dB at the corner. Example: corner 100, slope 1, offset 0.005 give s =
        // 0.015 and flat_end ≈ -15.5, so no bin above 0 is flat.
        const double s = new_slope / new_corner + new_offset;
        const double flat_end = new_corner - root3 / s;
        // DC always passes at unity.
        weighting[0] = 1.0;
        for (std::size_t k = 1; k < weighting.size(); ++k)
        {
            const double x = static_cast<double>(k) * bin_width;
            if (x <= flat_end)
            {
                weighting[k] = 1.0;
                continue;
            }
            const double h = s * (x - new_corner) + root3;
            const double h2 = h * h;
            // h^2 dB of loss; cut to nothing once it would reach 140 dB.
            weighting[k] = h2 >= 140.0 ? 0.0 : std::pow(10.0, -h2 / 20.0);
        }
    }

    // The comb limits are restored on every call, whether or not the weighting changed.
    cut_max_db = 9.0;
    cut_min_db = 3.0;
    level_low = 0.01;
    level_high = 0.2;
    multiple = new_multiple;
    if (changed)
    {
        corner = new_corner;
        slope = new_slope;
        offset = new_offset;
    }
}

bool LowBandFilter::build_comb(double frequency, double level) noexcept
{
    // Depth falls linearly from cut_max_db below level_low to cut_min_db at level_high. Example:
    // level 0.105 is halfway, giving 9 + (3 - 9) * 0.5 = 6 dB.
    double depth = cut_min_db;
    if (level < level_low)
        depth = cut_max_db;
    else if (level < level_high)
        depth = cut_max_db + (cut_min_db - cut_max_db) * (level - level_low) / (level_high - level_low);

    // Negated comparisons make a NaN frequency or depth fail too.
    if (!(frequency < nyquist) || !(depth >= 0.0) || gain_curve.size() != bins)
        return false;

    // The bulk path needs both scratch tables sized; otherwise the exact loop below runs.
    if (arithmetic == Arithmetic::fast && comb_low.size() == bins && comb_high.size() == bins)
    {
        fill_comb_in_bulk_(frequency, depth);
        return true;
    }

    const auto [g_lo, g_hi, comb_end, fade_end] = comb_shape(frequency, depth, multiple);

    gain_curve[0] = 1.0;
    for (std::size_t k = 1; k < gain_curve.size(); ++k)
    {
        const double x = static_cast<double>(k) * bin_width;
        // Below half the partial's frequency every bin gets the full cut.
        if (x < frequency / 2.0)
        {
            gain_curve[k] = g_lo;
        }
        else if (x < comb_end)
        {
            // c is 1 on each harmonic and 0 midway between harmonics, so squaring it narrows the
            // boost around harmonics and widens the cut between them.
            const double c = (1.0 + std::cos(two_pi * x / frequency)) / 2.0;
            gain_curve[k] = g_lo + (g_hi - g_lo) * c * c;
        }
        else if (x < fade_end)
        {
            // Over the last two harmonics the comb flattens linearly in dB.
            const double fading = (fade_end - x) * depth / (2.0 * frequency);
            const double lo = std::pow(10.0, -fading / 20.0);
            const double hi = std::pow(10.0, fading / 20.0);
            const double c = (1.0 + std::cos(two_pi * x / frequency)) / 2.0;
            gain_curve[k] = lo + (hi - lo) * c * c;
        }
        else
        {
            // Every later bin is flat: with no partial (frequency 0) that is the whole table.
            std::fill(gain_curve.begin() + static_cast<std::ptrdiff_t>(k), gain_curve.end(), 1.0);
            break;
        }
    }
    return true;
}

// Produces the same regions as build_comb's loop, but finds their bin boundaries first and then
// evaluates the cosines and powers of ten over whole spans.
void LowBandFilter::fill_comb_in_bulk_(double frequency, double depth) noexcept
{
    const auto [g_lo, g_hi, comb_end, fade_end] = comb_shape(frequency, depth, multiple);

    // The bin frequencies rise, so the four regions are runs of bins.
    const std::size_t size = gain_curve.size();
    // Returns the first bin from `from` at or above edge, or size if there is none. Each search
    // resumes where the previous one stopped, so the three together walk the table once.
    const auto first_at = [&](std::size_t from, double edge) {
        std::size_t k = from;
        while (k < size && static_cast<double>(k) * bin_width < edge)
            ++k;
        return k;
    };
    const std::size_t half = first_at(1, frequency / 2.0);
    const std::size_t comb = first_at(half, comb_end);
    const std::size_t fade = first_at(comb, fade_end);

    gain_curve[0] = 1.0;
    std::fill(gain_curve.begin() + 1, gain_curve.begin() + static_cast<std::ptrdiff_t>(half), g_lo);
    for (std::size_t k = half; k < fade; ++k)
        comb_low[k] = two_pi * (static_cast<double>(k) * bin_width) / frequency;
    VectorMath::cos(comb_low.data() + half, fade - half, arithmetic);
    // Over the last two harmonics the comb flattens linearly in dB.
    for (std::size_t k = comb; k < fade; ++k)
    {
        const double fading = (fade_end - static_cast<double>(k) * bin_width) * depth / (2.0 * frequency);
        // The fade's exponents ±fading / 20 are staged here, and exp10 turns them into the fade's
        // boost and cut gains. gain_curve is overwritten with the final value below.
        comb_high[k] = fading / 20.0;
        gain_curve[k] = -fading / 20.0;
    }
    VectorMath::exp10(comb_high.data() + comb, fade - comb, arithmetic);
    VectorMath::exp10(gain_curve.data() + comb, fade - comb, arithmetic);
    for (std::size_t k = half; k < fade; ++k)
    {
        const double c = (1.0 + comb_low[k]) / 2.0;
        // The comb region uses the fixed gains, and the fade region uses the staged ones.
        const double lo = k < comb ? g_lo : gain_curve[k];
        const double hi = k < comb ? g_hi : comb_high[k];
        gain_curve[k] = lo + (hi - lo) * c * c;
    }
    // Everything from the fade's end on is flat, which is the whole table past bin 0 when
    // frequency is 0.
    std::fill(gain_curve.begin() + static_cast<std::ptrdiff_t>(fade), gain_curve.end(), 1.0);
}

} // namespace zv::corvane::v1
