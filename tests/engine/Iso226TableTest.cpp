#include "engine/Iso226Table.h"

#include <gtest/gtest.h>

using namespace zv::corvane::v1;

TEST(Iso226Table, RowsAscendWithTheExtraRowsFirst)
{
    ASSERT_EQ(iso226_table.size(), 31u);
    for (std::size_t i = 1; i < iso226_table.size(); ++i)
        EXPECT_LT(iso226_table[i - 1].frequency, iso226_table[i].frequency);
    EXPECT_EQ(iso226_table[0].frequency, 10.0);
    EXPECT_EQ(iso226_table[1].Tf, 88.0);
    // The standard's 31.5 Hz row, moved to 32 Hz.
    EXPECT_EQ(iso226_table[4].frequency, 32.0);
    EXPECT_EQ(iso226_table[4].Lu, -23.0);
    EXPECT_EQ(iso226_table[30].frequency, 12500.0);
}

TEST(Iso226Table, Lookup)
{
    const struct
    {
        double f, af, Lu, Tf;
    } cases[] = {
        {5.0, 0.595, -39.0, 98.0},    // below the table: first row
        {10.0, 0.595, -39.0, 98.0},   // on the first row
        {100.0, 0.367, -8.1, 26.5},   // on a row
        {12500.0, 0.301, -3.1, 12.3}, // on the last row
        {20000.0, 0.301, -3.1, 12.3}, // above the table: last row
        // 31.5 Hz: 6.5 / 7 of the way from the 25 Hz row to the 32 Hz row.
        {31.5, 0.506 + 6.5 / 7.0 * (0.480 - 0.506), -27.2 + 6.5 / 7.0 * (-23.0 + 27.2),
         68.7 + 6.5 / 7.0 * (59.5 - 68.7)},
        {45.0, 0.4435, -17.5, 47.55}, // half way between 40 and 50 Hz
    };
    for (const auto& c : cases)
    {
        const Iso226Row row = iso226_lookup(c.f);
        EXPECT_EQ(row.frequency, c.f);
        EXPECT_NEAR(row.af, c.af, 1e-12) << c.f;
        EXPECT_NEAR(row.Lu, c.Lu, 1e-12) << c.f;
        EXPECT_NEAR(row.Tf, c.Tf, 1e-12) << c.f;
    }
}
