#include "LowBandFilter.h"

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

} // namespace zv::corvane::v1
