/*
 * Answers lookups into the ascending ISO 226 rows at any frequency. A binary search finds the
 * neighbouring rows, and the row values are interpolated linearly between them. Frequencies
 * outside the table are clamped to the end rows.
 */
#include "Iso226Table.h"

#include <algorithm>

namespace zv::corvane::v1
{

// The standard's 31.5 Hz row sits at 32 Hz; the 10 and 15 Hz rows extend the table below it.
extern const std::array<Iso226Row, 31> iso226_table{{
    {10.0, 0.595, -39.0, 98.0},   {15.0, 0.56, -35.0, 88.0},    {20.0, 0.532, -31.6, 78.5},
    {25.0, 0.506, -27.2, 68.7},   {32.0, 0.480, -23.0, 59.5},   {40.0, 0.455, -19.1, 51.1},
    {50.0, 0.432, -15.9, 44.0},   {63.0, 0.409, -13.0, 37.5},   {80.0, 0.387, -10.3, 31.5},
    {100.0, 0.367, -8.1, 26.5},   {125.0, 0.349, -6.2, 22.1},   {160.0, 0.330, -4.5, 17.9},
    {200.0, 0.315, -3.1, 14.4},   {250.0, 0.301, -2.0, 11.4},   {315.0, 0.288, -1.1, 8.6},
    {400.0, 0.276, -0.4, 6.2},    {500.0, 0.267, 0.0, 4.4},     {630.0, 0.259, 0.3, 3.0},
    {800.0, 0.253, 0.5, 2.2},     {1000.0, 0.250, 0.0, 2.4},    {1250.0, 0.246, -2.7, 3.5},
    {1600.0, 0.244, -4.1, 1.7},   {2000.0, 0.243, -1.0, -1.3},  {2500.0, 0.243, 1.7, -4.2},
    {3150.0, 0.243, 2.5, -6.0},   {4000.0, 0.242, 1.2, -5.4},   {5000.0, 0.242, -2.1, -1.5},
    {6300.0, 0.245, -7.1, 6.0},   {8000.0, 0.254, -11.2, 12.6}, {10000.0, 0.271, -10.7, 13.9},
    {12500.0, 0.301, -3.1, 12.3},
}};

Iso226Row iso226_lookup(double frequency) noexcept
{
    const auto first = iso226_table.begin();
    // lower_bound finds the first row whose frequency is not below the one asked for, so the table
    // must stay ascending. A NaN frequency compares false against every row and lands on the first
    // row.
    const auto row = std::lower_bound(first, iso226_table.end(), frequency,
                                      [](const Iso226Row& r, double f) { return r.frequency < f; });

    Iso226Row out;
    // Above 12500 Hz no row qualifies, so the last row is used as it stands.
    if (row == iso226_table.end())
        out = iso226_table.back();
    else if (row == first || row->frequency == frequency)
        out = *row;
    else
    {
        const Iso226Row& below = *(row - 1);
        // Example: 36 Hz lies between 32 and 40, so x = (36 - 32) / 8 = 0.5 and Lu = -23.0 + 0.5 *
        // (-19.1 + 23.0) = -21.05.
        const double x = (frequency - below.frequency) / (row->frequency - below.frequency);
        out.af = below.af + x * (row->af - below.af);
        out.Lu = below.Lu + x * (row->Lu - below.Lu);
        out.Tf = below.Tf + x * (row->Tf - below.Tf);
    }
    // Set on every branch, so even a clamped row reports the requested frequency rather than the
    // row's own.
    out.frequency = frequency;
    return out;
}

} // namespace zv::corvane::v1
