#include "engine/PeakSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using zv::corvane::v1::PeakSearch;

namespace
{
std::vector<std::size_t> peaksOf(const std::vector<double>& m)
{
    std::vector<std::size_t> peaks;
    PeakSearch::for_each_peak(m.data(), m.size(), [&](std::size_t p) { peaks.push_back(p); });
    return peaks;
}
} // namespace

TEST(PeakSearch, FindsPeaksPlateausAndNeverTheEdges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        std::vector<double> m;
        std::vector<std::size_t> peaks;
    } cases[] = {
        {{0, 1, 0}, {1}},
        {{5, 4, 3, 2}, {}},                        // falling from the start
        {{0, 1, 2, 3}, {}},                        // still rising at the last bin
        {{0, 3, 3, 3, 1, 2, 0}, {1, 5}},           // plateau: its first bin
        {{0, 3, 3, 3}, {}},                        // plateau running into the end
        {{1, 1, 1, 1}, {}},
        {{0, 2, 1, 1, 1, 4, 0, 0, 5}, {1, 5}},
        {{0, nan, 2, 1, 3, 0}, {4}},               // no rise out of a NaN
        {{0, 2, nan, nan, 1, 0}, {}},
        {{0, inf, inf, 1, 0}, {1}},
        {{nan, nan, nan}, {}},
        {{}, {}},
        {{1}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(peaksOf(c.m), c.peaks);
}

TEST(PeakSearch, ValleysStopAtLouderBinsAndAlwaysReachBinZero)
{
    {
        const std::vector<double> m{9, 2, 5, 3, 8, 1, 6, 7, 12, 0};
        // Peak 4 (8): left walks 3, 2, 1 and takes bin 0; right stops before 12.
        const auto [left, right] = PeakSearch::valleys(m.data(), m.size(), 4);
        EXPECT_EQ(left, 2.0);
        EXPECT_EQ(right, 1.0);
    }
    {
        const std::vector<double> m{0, 10, 4, 6, 2, 7};
        // Peak 3 (6): the left walk stops before 10; the right side runs to the end.
        const auto [left, right] = PeakSearch::valleys(m.data(), m.size(), 3);
        EXPECT_EQ(left, 4.0);
        EXPECT_EQ(right, 2.0);
    }
    {
        const std::vector<double> m{0, 5, 9};
        const auto [left, right] = PeakSearch::valleys(m.data(), 2, 1);
        EXPECT_EQ(left, 0.0);
        EXPECT_EQ(right, 5.0) << "the peak itself bounds the right valley";
    }
}
