#include "LowBandFilter.h"

#include <algorithm>
#include <cmath>

namespace zv::corvane::v1
{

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
    gain_curve.assign(bin_count, 0.0);
    weighting.assign(bin_count, 0.0);
}

void LowBandFilter::update_weighting(double new_corner, double new_slope, double new_offset,
                                     std::uint32_t new_multiple) noexcept
{
    const bool changed = new_corner != corner || new_slope != slope || new_offset != offset;
    if (changed)
    {
        if (weighting.size() != bins)
            return;

        const double root3 = std::sqrt(3.0);
        const double s = new_slope / new_corner + new_offset;
        const double flat_end = new_corner - root3 / s;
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
    double depth = cut_min_db;
    if (level < level_low)
        depth = cut_max_db;
    else if (level < level_high)
        depth = cut_max_db + (cut_min_db - cut_max_db) * (level - level_low) / (level_high - level_low);

    if (!(frequency < nyquist) || !(depth >= 0.0) || gain_curve.size() != bins)
        return false;

    const double two_pi = 2.0 * 3.14159265358979323846;
    const double g_lo = std::pow(10.0, -depth / 20.0);
    const double g_hi = std::pow(10.0, depth / 20.0);
    const double m = static_cast<double>(multiple);
    const double comb_end = std::max(frequency, m * frequency);
    const double fade_end = (m + 2.0) * frequency;

    gain_curve[0] = 1.0;
    for (std::size_t k = 1; k < gain_curve.size(); ++k)
    {
        const double x = static_cast<double>(k) * bin_width;
        if (x < frequency / 2.0)
        {
            gain_curve[k] = g_lo;
        }
        else if (x < comb_end)
        {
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

} // namespace zv::corvane::v1
