// The walk over a magnitude spectrum that finds its peaks and their valleys. Values that are not
// numbers compare neither higher nor lower than their neighbours, so they only ever end a rise:
// the walk always terminates.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>

namespace zv::corvane::v1
{

struct PeakSearch
{
    // Calls examine(p) for every peak among m[0] ... m[count - 1], in ascending order: p is the
    // first bin of its plateau, never bin 0 nor the last bin.
    template <typename Examine>
    static void for_each_peak(const double* m, std::size_t count, Examine&& examine)
    {
        if (count < 3)
            return;
        const std::size_t last = count - 1;
        std::size_t p = 1;
        while (p < count && !(m[p] > m[p - 1]))
            ++p;
        while (p < last)
        {
            std::size_t q = p + 1;
            while (q <= last && m[q] == m[p])
                ++q;
            if (q > last)
                return;
            if (m[q] > m[p])
            {
                p = q;
                continue;
            }
            if (m[q] < m[p])
                examine(p);
            std::size_t r = q;
            while (r < last && !(m[r + 1] > m[r]))
                ++r;
            if (r >= last)
                return;
            p = r + 1;
        }
    }

    // The quietest magnitude on each side of peak p before a bin louder than it (bin 0 is always
    // taken once the walk reaches it; the right side includes the peak itself).
    static std::pair<double, double> valleys(const double* m, std::size_t count, std::size_t p)
    {
        const double peak = m[p];
        std::size_t i = p - 1;
        double left = m[i];
        while (i > 0 && (i - 1 == 0 || !(m[i - 1] > peak)))
        {
            --i;
            left = std::min(left, m[i]);
        }
        double right = peak;
        for (std::size_t j = p + 1; j < count && !(m[j] > peak); ++j)
            right = std::min(right, m[j]);
        return {left, right};
    }
};

} // namespace zv::corvane::v1
