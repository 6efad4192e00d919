/*
 * Checks the real-input FFT wrapper against a plain O(n²) DFT. Random signals go through init,
 * forward and inverse, and each result is compared with the reference scaled as the chosen
 * normalisation mode should scale it. The order passed to init is the base-two logarithm of the
 * length, so order 6 means 64 samples and order 12 means 4096. The tests also cover wrongly sized
 * buffers and the state left by a failed init.
 */
#include "engine/RealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using zv::corvane::v1::RealFft;

namespace
{
// The seeded generator gives every run, and every normalisation case, the same signal in [-1, 1).
std::vector<double> randomSignal(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> x(n);
    for (auto& v : x)
        v = d(rng);
    return x;
}

// Only the n/2 + 1 non-negative frequency bins are produced, the same count the packed forward
// output holds: 33 for n = 64.
std::vector<std::complex<double>> directDft(const std::vector<double>& x)
{
    const std::size_t n = x.size();
    std::vector<std::complex<double>> out(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        std::complex<double> sum;
        // Reducing k·i modulo n keeps the angle within one turn, so the twiddle factor keeps full
        // precision and the 1e-12 tolerance can hold.
        for (std::size_t i = 0; i < n; ++i)
            sum += x[i] * std::polar(1.0, -2.0 * M_PI * double(k * i % n) / double(n));
        out[k] = sum;
    }
    return out;
}
} // namespace

TEST(RealFft, ForwardMatchesDirectDftWithEachNormalisation)
{
    const int order = 6;
    const std::size_t n = 64;
    const auto x = randomSignal(n, 1);
    const auto reference = directDft(x);

    // Modes 0 and 4 both expect a forward scale of 1/√n, mode 2 expects 1/n and mode 1 none; for n
    // = 64 these are 0.125, 0.015625 and 1.
    const struct
    {
        int normalisation;
        double forwardScale;
    } cases[] = {{1, 1.0}, {2, 1.0 / n}, {0, 1.0 / std::sqrt(double(n))}, {4, 1.0 / std::sqrt(double(n))}};

    for (const auto& c : cases)
    {
        RealFft fft;
        ASSERT_TRUE(fft.init(order, c.normalisation));
        std::vector<std::complex<double>> bins(n / 2 + 1);
        ASSERT_TRUE(fft.forward(x, bins));
        for (std::size_t k = 0; k < bins.size(); ++k)
        {
            EXPECT_NEAR(bins[k].real(), reference[k].real() * c.forwardScale, 1e-12) << k;
            EXPECT_NEAR(bins[k].imag(), reference[k].imag() * c.forwardScale, 1e-12) << k;
        }
        // Packed layout: the first and last bins are real.
        EXPECT_EQ(bins[0].imag(), 0.0);
        EXPECT_EQ(bins[n / 2].imag(), 0.0);
    }
}

TEST(RealFft, InverseScalingOfEachNormalisation)
{
    const std::size_t n = 4096;
    const auto x = randomSignal(n, 2);
    // forward then inverse multiplies by this factor overall
    const struct
    {
        int normalisation;
        double roundTrip;
    } cases[] = {{1, 1.0}, {2, 1.0}, {3, 1.0}};

    // Each listed mode, including mode 2, which scales only the forward pass, must bring the
    // signal back at unit scale, so each inverse undoes its own forward scaling.
    for (const auto& c : cases)
    {
        RealFft fft;
        ASSERT_TRUE(fft.init(12, c.normalisation));
        std::vector<std::complex<double>> bins(n / 2 + 1);
        std::vector<double> back(n);
        ASSERT_TRUE(fft.forward(x, bins));
        ASSERT_TRUE(fft.inverse(bins, back));
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_NEAR(back[i], x[i] * c.roundTrip, 1e-12) << i;
    }

    // Normalisation 2 divides only the forward transform: a constant 1 gives 1 in bin 0, and an
    // inverse of a unit bin 0 gives ones.
    RealFft fft;
    ASSERT_TRUE(fft.init(12, 2));
    std::vector<std::complex<double>> bins(n / 2 + 1);
    ASSERT_TRUE(fft.forward(std::vector<double>(n, 1.0), bins));
    EXPECT_NEAR(bins[0].real(), 1.0, 1e-15);
    std::vector<double> back(n);
    std::fill(bins.begin(), bins.end(), std::complex<double>{});
    bins[0] = 1.0;
    ASSERT_TRUE(fft.inverse(bins, back));
    // Any index would do, since the inverse of a lone bin 0 is flat; getting 1 rather than 1/4096
    // shows that this inverse divides by nothing.
    EXPECT_NEAR(back[17], 1.0, 1e-15);
}

TEST(RealFft, RefusesWrongSizesAndUninitialisedUse)
{
    RealFft fft;
    std::vector<double> x(64, 1.0);
    std::vector<std::complex<double>> bins(33);
    // Forward must fail before init even when the buffers are the right size.
    EXPECT_FALSE(fft.forward(x, bins));

    ASSERT_TRUE(fft.init(6, 1));
    std::vector<double> shortInput(63);
    std::vector<std::complex<double>> shortBins(32);
    // 63 samples and 32 bins are each one short of what order 6 needs, which is 64 and 33.
    EXPECT_FALSE(fft.forward(shortInput, bins));
    EXPECT_FALSE(fft.forward(x, shortBins));
    EXPECT_FALSE(fft.inverse(shortBins, x));
    EXPECT_TRUE(fft.forward(x, bins));

    // The failed init also drops the earlier successful setup, so valid() then reports false.
    EXPECT_FALSE(fft.init(0, 1));
    EXPECT_FALSE(fft.valid());
}
