/*
 * Tests the picker that scores spectral candidates for each of three subs and chooses the best per
 * sub. score is checked for its band ramps, high-frequency tilt and a cepstral sum bounded by the
 * candidate's period. choose is checked against score for empty input, ties, NaN, zero sums and a
 * cleared running-sum table.
 */
#include "engine/CandidatePicker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace zv::corvane::v1;

namespace
{
// A 48 kHz picker (N = 4096) with the default bands: L = 10, crossovers 36, 72 and 114 Hz.
struct PickerFixture : ::testing::Test
{
    static constexpr double rate = 48000.0;
    // 2049 is 4096 / 2 + 1, the non-negative bins of a 4096-point transform, each 48000 / 4096 =
    // 11.71875 Hz wide.
    static constexpr std::size_t bins = 2049;
    CandidatePicker picker;

    PickerFixture()
    {
        picker.sample_rate = 48000;
        picker.bin_width = rate / 4096.0;
        picker.crossover = {36.0, 72.0, 114.0};
        picker.cepstrum_spectrum.assign(bins, {0.0, 0.0});
        // choose needs this running-sum table sized to the bins; with it cleared, choose returns
        // false.
        picker.cepstral_sum.assign(bins, 0.0);
        // |c[q]| = q + 1 through a 3-4-5 triangle, so the sum over the first n quefrencies is
        // n (n + 1) / 2 and shows both how many were summed and that bin 0 was among them.
        for (std::size_t q = 0; q < bins; ++q)
            picker.cepstrum_spectrum[q] = {0.6 * double(q + 1), 0.8 * double(q + 1)};
    }

    // The quefrency count worked out independently: the period of f minus half a bin, capped.
    double expectedSum(double f) const
    {
        // Example: f = 100 gives 48000 / (100 - 5.859375) = 509.88, rounded to 510 quefrencies and
        // a sum of 510 x 511 / 2 = 130305; lower frequencies sum more, up to the cap at bin 2048.
        const double n = std::min(std::round(rate / (f - 0.5 * rate / 4096.0)), double(bins - 1));
        return n * (n + 1.0) / 2.0;
    }

    ScoredCandidate scored(double f, int sub, double amplitude = 0.5)
    {
        ScoredCandidate out;
        EXPECT_TRUE(picker.score(out, {f, 0.25, amplitude}, sub));
        return out;
    }
};
} // namespace

TEST_F(PickerFixture, DefaultBandsWeightsAndTilt)
{
    // The tilt falls linearly from 1 at 149 Hz to 0.1 at 233 Hz: at 200 Hz it is 1 - 0.9 x 51 / 84
    // = 0.4536, at 228 Hz 0.1536.
    const double tiltC200 = 1.0 + (0.1 - 1.0) * (200.0 - 149.0) / (233.0 - 149.0);
    const double tiltC228 = 1.0 + (0.1 - 1.0) * (228.0 - 149.0) / (233.0 - 149.0);
    // Sub 0's weight rises from 0 at 2L = 20 Hz to 1 at 25 Hz. Each boundary between subs is a 10
    // Hz linear ramp centred on twice a crossover: 67-77, 139-149 and 223-233 Hz.
    const struct
    {
        int sub;
        double f, weight, tilt;
    } cases[] = {
        {0, 20.0, 0.0, 1.0},       {0, 22.5, 0.5, 1.0},
        {0, 25.0, 1.0, 1.0},       {0, 67.0, 1.0, 1.0},
        {0, 72.0, 0.5, 1.0},       {0, 77.0, 0.0, 1.0},
        {0, 100.0, 0.0, 1.0},      {1, 67.0, 0.0, 1.0},
        {1, 72.0, 0.5, 1.0},       {1, 77.0, 1.0, 1.0},
        {1, 139.0, 1.0, 1.0},      {1, 144.0, 0.5, 1.0},
        {1, 149.0, 0.0, 1.0},      {2, 139.0, 0.0, 1.0},
        {2, 144.0, 0.5, 1.0},      {2, 149.0, 1.0, 1.0},
        {2, 200.0, 1.0, tiltC200}, {2, 223.0, 1.0, 1.0 - 0.9 * 74.0 / 84.0},
        {2, 228.0, 0.5, tiltC228}, {2, 233.0, 0.0, 0.1},
        {2, 300.0, 0.0, 0.1},
    };
    for (const auto& c : cases)
    {
        const ScoredCandidate out = scored(c.f, c.sub);
        // Frequency, phase and amplitude pass through unchanged; band_amplitude is weight x
        // amplitude, and score additionally multiplies by tilt and the cepstral sum.
        EXPECT_EQ(out.frequency, c.f);
        EXPECT_EQ(out.phase, 0.25);
        EXPECT_EQ(out.amplitude, 0.5);
        EXPECT_NEAR(out.band_amplitude, c.weight * 0.5, 1e-12) << c.sub << " " << c.f;
        EXPECT_NEAR(out.score, c.weight * c.tilt * 0.5 * expectedSum(c.f), 1e-9 * expectedSum(c.f))
            << c.sub << " " << c.f;
    }
}

TEST_F(PickerFixture, CepstralSumStopsAtThePeriodOrTheLastBin)
{
    // 50 Hz: round(48000 / 44.140625) = 1087 quefrencies. 20 Hz: 3394, capped at B - 1 = 2048.
    EXPECT_DOUBLE_EQ(scored(50.0, 0, 1.0).score, 1087.0 * 1088.0 / 2.0);
    // At 22.5 Hz the weight is 0.5 and the sum is capped at 2048 quefrencies, giving 0.5 x 2048 x
    // 2049 / 2.
    EXPECT_DOUBLE_EQ(scored(22.5, 0, 1.0).score, 0.5 * 2048.0 * 2049.0 / 2.0);
}

TEST_F(PickerFixture, SharedBoundaryBelongsToTheUpperSub)
{
    // 2 X_A + W = 77 Hz: sub A's ramp has reached 0, sub B's has reached 1.
    EXPECT_EQ(scored(77.0, 0).band_amplitude, 0.0);
    EXPECT_EQ(scored(77.0, 1).band_amplitude, 0.5);
    // 2 L = 20 Hz is the bottom of sub A's band.
    EXPECT_EQ(scored(20.0, 0).band_amplitude, 0.0);
}

TEST_F(PickerFixture, SubOutsideTheThreeIsRefused)
{
    // Every field holds a sentinel, so an unchanged frequency and score show that a refused sub
    // leaves the output untouched.
    ScoredCandidate out{1.0, 2.0, 3.0, 4.0, 5.0};
    for (int sub : {-1, 3, 7})
    {
        EXPECT_FALSE(picker.score(out, {100.0, 0.0, 0.5}, sub));
        EXPECT_EQ(out.frequency, 1.0);
        EXPECT_EQ(out.score, 5.0);
    }
}

TEST_F(PickerFixture, NoCandidatesGiveZeros)
{
    std::array<ScoredCandidate, 3> chosen;
    // Ones in every field show that choose overwrites each sub with zeros when there is nothing to
    // choose from.
    chosen.fill({1.0, 1.0, 1.0, 1.0, 1.0});
    ASSERT_TRUE(picker.choose(chosen, {}));
    for (const auto& c : chosen)
    {
        EXPECT_EQ(c.frequency, 0.0);
        EXPECT_EQ(c.phase, 0.0);
        EXPECT_EQ(c.amplitude, 0.0);
        EXPECT_EQ(c.band_amplitude, 0.0);
    }
}

TEST_F(PickerFixture, ChoiceTakesTheBestScorePerSub)
{
    const std::vector<Candidate> candidates{
        {50.0, 0.1, 0.2},  // A, full band
        {60.0, 0.2, 0.4},  // A, louder: wins A
        {72.0, 0.3, 1.0},  // on the A/B ramps: half weight in both
        {100.0, 0.4, 0.3}, // B
        {200.0, 0.5, 0.9}, // C, tilted
        {400.0, 0.6, 1.0}, // above every band
    };
    std::array<ScoredCandidate, 3> chosen;
    ASSERT_TRUE(picker.choose(chosen, candidates));
    // Sub A: 60 Hz scores 0.4 x 887 x 888 / 2 = 157531, beating 50 Hz at 0.2 x 591328 = 118266 and
    // the half-weighted 72 Hz at 0.5 x 263901 = 131950.
    EXPECT_EQ(chosen[0].frequency, 60.0);
    EXPECT_EQ(chosen[0].phase, 0.2);
    // B: 72 Hz scores 0.5 * 1.0 * sum(72), 100 Hz scores 0.3 * sum(100); the first is larger.
    EXPECT_GT(0.5 * expectedSum(72.0), 0.3 * expectedSum(100.0));
    EXPECT_EQ(chosen[1].frequency, 72.0);
    EXPECT_EQ(chosen[1].band_amplitude, 0.5);
    EXPECT_EQ(chosen[2].frequency, 200.0);
    EXPECT_EQ(chosen[2].amplitude, 0.9);
}

TEST_F(PickerFixture, TiesGoToTheEarliestAndNaNNeverWins)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Candidate> candidates{
        {100.0, 0.0, nan}, {100.0, 1.0, 0.5}, {100.0, 2.0, 0.5}, {nan, 3.0, 0.5}};
    std::array<ScoredCandidate, 3> chosen;
    ASSERT_TRUE(picker.choose(chosen, candidates));
    // The second and third candidates score identically, so phase 1.0 shows the earlier one is
    // kept; the entries with a NaN amplitude or frequency must not displace it.
    EXPECT_EQ(chosen[1].phase, 1.0);
    EXPECT_EQ(chosen[1].frequency, 100.0);
}

TEST_F(PickerFixture, ZeroCepstralSumIsNeverChosen)
{
    std::fill(picker.cepstrum_spectrum.begin(), picker.cepstrum_spectrum.end(),
              std::complex<double>(0.0, 0.0));
    // A zero cepstrum scores 0, and a score of 0 does not beat the empty choice, so sub B stays
    // all zeros.
    EXPECT_EQ(scored(100.0, 1).score, 0.0);
    std::array<ScoredCandidate, 3> chosen;
    ASSERT_TRUE(picker.choose(chosen, {{100.0, 1.0, 0.5}}));
    EXPECT_EQ(chosen[1].frequency, 0.0);
    EXPECT_EQ(chosen[1].band_amplitude, 0.0);
}

TEST_F(PickerFixture, ChoiceScoresExactlyAsScoreDoes)
{
    // The running sums must reproduce score's own summation bit for bit, in any candidate order.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> part(-0.3, 0.3);
    for (auto& c : picker.cepstrum_spectrum)
        c = {part(random), part(random)};
    std::uniform_real_distribution<double> frequency(5.0, 260.0);
    std::uniform_real_distribution<double> amplitude(0.0, 1.0);
    std::vector<Candidate> candidates;
    // 37 random candidates between 5 and 260 Hz fall in every band, on the ramps and above sub C,
    // with random cepstrum values of either sign.
    for (int i = 0; i < 37; ++i)
        candidates.push_back({frequency(random), part(random), amplitude(random)});

    std::array<ScoredCandidate, 3> chosen;
    ASSERT_TRUE(picker.choose(chosen, candidates));
    for (int sub = 0; sub < 3; ++sub)
    {
        ScoredCandidate best;
        for (const auto& c : candidates)
        {
            ScoredCandidate out;
            ASSERT_TRUE(picker.score(out, c, sub));
            if (out.score > best.score)
                best = out;
        }
        const auto& got = chosen[static_cast<std::size_t>(sub)];
        // Each sub must have had at least one positive score, so the comparison is not between two
        // empty choices.
        EXPECT_GT(best.score, 0.0);
        EXPECT_EQ(got.frequency, best.frequency) << sub;
        EXPECT_EQ(got.score, best.score) << sub;
        EXPECT_EQ(got.band_amplitude, best.band_amplitude) << sub;
    }
}

TEST_F(PickerFixture, ChoiceNeedsItsRunningSums)
{
    // Without running sums choose fails and, as the loop below checks, leaves every score at 0.
    picker.cepstral_sum.clear();
    std::array<ScoredCandidate, 3> chosen;
    chosen.fill({1.0, 1.0, 1.0, 1.0, 1.0});
    EXPECT_FALSE(picker.choose(chosen, {{100.0, 0.0, 0.5}}));
    for (const auto& c : chosen)
        EXPECT_EQ(c.score, 0.0);
}
