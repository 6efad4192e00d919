// The fast arithmetic against the exact one on a music-like signal with every path on: the same
// partials in every frame and the output within 1e-6 of full scale.
#include "core/EngineParameterMapping.h"
#include "core/ParameterTable.h"
#include "engine/LowBandFilter.h"
#include "engine/SubEngine.h"
#include "engine/SubEngineState.h"
#include "engine/VectorMath.h"
#include "tests/support/HostBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace zv::corvane::v1;
using zv::test::HostBlock;
namespace product = zv::xq::corvane::v1;

namespace
{
// A bass line with a weak fundamental, a kick on every beat, a snare on the off-beats, hi-hat
// noise and a noise floor; the channels differ in level and noise.
HostBlock musicLikeSignal(int rate, std::size_t channels, double seconds)
{
    // Eight note frequencies in Hz, one per quarter second, so the bass line repeats every two
    // seconds.
    static const double notes[] = {41.20, 41.20, 49.00, 55.00, 43.65, 73.42, 65.41, 55.00};
    HostBlock block(channels, static_cast<std::size_t>(seconds * rate));
    // A fixed seed gives the same signal on every run, and both engines process copies of it.
    std::mt19937 rng(19);
    std::uniform_real_distribution<double> white(-1.0, 1.0);
    const double beat = 0.5;
    for (std::size_t i = 0; i < block.size(); ++i)
    {
        const double t = double(i) / rate;
        // noteStart is t rounded down to a quarter second and u the time into the current note; t
        // = 0.6 s gives note index 2, noteStart 0.5 and u 0.1.
        const double noteStart = std::floor(t / 0.25) * 0.25;
        const double f = notes[static_cast<std::size_t>(t / 0.25) % 8];
        const double u = t - noteStart;
        // The fundamental is weighted 0.04 while harmonics 2 to 9 fall off as 1/k with a phase
        // offset of 0.4 k, so the pitch is carried mostly by the upper partials.
        double bass = 0.04 * std::sin(2.0 * M_PI * f * u);
        for (int k = 2; k <= 9; ++k)
            bass += std::sin(2.0 * M_PI * f * k * u + 0.4 * k) / k;
        // A 5 ms linear attack, held at 1 by the min, then a decay with a 0.35 s time constant
        // shapes each note.
        bass *= 0.25 * std::min(1.0, u / 0.005) * std::exp(-u / 0.35);

        const double b = std::fmod(t, beat);
        // The phase's derivative is 45 + 60 exp(-b / 0.04) Hz, so each kick starts near 105 Hz and
        // glides down to 45 Hz while its level decays.
        const double kick = 0.6 * std::exp(-b / 0.12) * std::sin(2.0 * M_PI * (45.0 * b + 60.0 * 0.04 * (1.0 - std::exp(-b / 0.04))));
        // off reaches zero at t = 0.75 s, 1.75 s and so on, so a 0.2 s noise burst falls between
        // the second beat and the next, once a second.
        const double off = std::fmod(t + beat / 2.0, 2.0 * beat);
        const double snare = off < 0.2 ? 0.2 * std::exp(-off / 0.05) * white(rng) : 0.0;
        // The hat restarts every 0.125 s with a 20 ms decay.
        const double hat = 0.05 * std::exp(-std::fmod(t, beat / 4.0) / 0.02) * white(rng);
        // Channel c is scaled by 1 - 0.1 c, odd channels get the hat inverted at 0.7, and each
        // channel draws its own noise floor.
        for (std::size_t c = 0; c < channels; ++c)
            block.channels[c][i] = static_cast<float>((1.0 - 0.1 * double(c)) * (bass + kick + snare)
                                                      + hat * (c % 2 == 0 ? 1.0 : -0.7) + 0.003 * white(rng));
    }
    return block;
}

// Every path audible: the three subs, a driven and coloured saturated band, the original.
DynamicParameters everyPathOn(int channels)
{
    // Only gains, drives and colour are overridden; every other parameter keeps its product
    // default.
    auto values = product::defaultParameterValues();
    values[product::subGainA] = values[product::subGainB] = values[product::subGainC] = -3.0f;
    values[product::subDriveA] = values[product::subDriveB] = values[product::subDriveC] = 40.0f;
    values[product::satGain] = -3.0f;
    values[product::satDrive] = 60.0f;
    values[product::satColor] = 70.0f;
    return product::makeDynamicParameters(values, channels, false);
}
} // namespace

TEST(FastArithmetic, StaysWithinAMillionthOfTheExactOutputWithTheSamePartials)
{
    struct Case
    {
        int rate;
        int channels;
        bool lfe;
    };
    // Two rates in stereo, and six channels at 44.1 kHz with an LFE channel.
    for (const Case c : {Case{48000, 2, false}, Case{96000, 2, false}, Case{44100, 6, true}})
    {
        StaticParameters p;
        p.sample_rate = c.rate;
        p.num_channels = c.channels;
        p.has_lfe = c.lfe;
        // The LFE index is set in every case but only counts where has_lfe is true.
        p.lfe_channel = 3;
        // Both engines are built from the same static parameters and differ only in arithmetic.
        auto exact = SubEngine::construct(p, Arithmetic::exact);
        auto fast = SubEngine::construct(p, Arithmetic::fast);
        ASSERT_NE(exact, nullptr);
        ASSERT_NE(fast, nullptr);
        const auto d = everyPathOn(c.channels);

        const HostBlock input = musicLikeSignal(c.rate, static_cast<std::size_t>(c.channels), 4.0);
        // Each engine processes its own copy in place.
        HostBlock exactOut = input;
        HostBlock fastOut = input;
        // One hop per call, so that every call ends exactly one frame and its choices can be read.
        const std::size_t hop = exact->state().hop_size;
        std::size_t framesWithPartials = 0;
        // Samples past the last whole hop are processed by neither engine and stay equal to the
        // input in both copies.
        for (std::size_t start = 0; start + hop <= input.size(); start += hop)
        {
            ASSERT_TRUE(exact->update(d));
            ASSERT_TRUE(fast->update(d));
            ASSERT_TRUE(exact->process(exactOut.view(start, hop)));
            ASSERT_TRUE(fast->process(fastOut.view(start, hop)));
            for (std::size_t s = 0; s < 3; ++s)
            {
                const auto& a = exact->state().chosen[s];
                const auto& b = fast->state().chosen[s];
                // The tolerance scales with the exact frequency, so where the exact sub chose
                // nothing (0 Hz) the fast one must also give exactly 0.
                ASSERT_NEAR(b.frequency, a.frequency, 1e-9 * a.frequency)
                    << c.rate << " Hz, " << c.channels << " channels, sub " << s << ", sample " << start;
                framesWithPartials += a.frequency > 0.0 ? 1 : 0;
            }
        }
        // A frame offers three choices, so more than two per frame on average means most subs
        // chose a partial in most frames.
        EXPECT_GT(framesWithPartials, 2 * input.size() / hop); // most subs choose in most frames

        double worst = 0.0;
        double loudest = 0.0;
        for (std::size_t ch = 0; ch < exactOut.channels.size(); ++ch)
            for (std::size_t i = 0; i < exactOut.size(); ++i)
            {
                // The difference is absolute, measured against full scale 1.0 in double.
                worst = std::max(worst, std::abs(double(fastOut.channels[ch][i]) - exactOut.channels[ch][i]));
                loudest = std::max(loudest, std::abs(double(exactOut.channels[ch][i])));
            }
        EXPECT_LE(worst, 1e-6) << c.rate << " Hz, " << c.channels << " channels";
        // Guards against a pass on near-silent output, where any difference would be small.
        EXPECT_GT(loudest, 0.5) << "the paths are audible";
    }
}

TEST(FastArithmetic, CombInBulkMatchesTheExactComb)
{
    // Bin width 11.71875 Hz: 93.75 Hz puts the comb's edges exactly on bins.
    const double width = 48000.0 / 4096.0;
    struct Case
    {
        double frequency;
        double level;
    };
    // Cases include 0 Hz at level 0, 93.75 Hz (exactly bin 8), off-bin frequencies and 3000 Hz.
    for (const Case c : {Case{0.0, 0.0}, Case{100.0, 0.105}, Case{93.75, 0.01}, Case{41.2, 0.3}, Case{233.0, 0.5},
                         Case{3000.0, 0.2}})
    {
        LowBandFilter exact;
        LowBandFilter fast;
        // 2049 bins is 4096 / 2 + 1, spanning 0 to 24000 Hz at 11.71875 Hz apart.
        exact.prepare(2049, 24000, width);
        fast.prepare(2049, 24000, width);
        fast.arithmetic = Arithmetic::fast;
        // Both builds must succeed before their curves are compared bin by bin.
        ASSERT_TRUE(exact.build_comb(c.frequency, c.level));
        ASSERT_TRUE(fast.build_comb(c.frequency, c.level));
        for (std::size_t k = 0; k < exact.gain_curve.size(); ++k)
            ASSERT_NEAR(fast.gain_curve[k], exact.gain_curve[k], 1e-12) << c.frequency << " Hz, bin " << k;
    }
}

TEST(FastArithmetic, BulkFunctionsStayWithinRoundingOfTheCLibrary)
{
    // An odd count, so that every vector loop also runs its tail.
    constexpr std::size_t count = 1027;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> spread(-3.0, 3.0);
    // Interleaved pairs: real part at 2 i, imaginary part at 2 i + 1.
    std::vector<double> complex(2 * count);
    for (auto& v : complex)
        v = std::ldexp(spread(rng), static_cast<int>(spread(rng) * 4.0));

    // One extra slot, since running_magnitudes also writes the total at index count.
    std::vector<double> out(count + 1);
    // The tolerance is relative above magnitude 1 and absolute below it.
    const auto check = [&](const char* what, auto expected, double tolerance) {
        for (std::size_t i = 0; i < count; ++i)
        {
            const double e = expected(i);
            ASSERT_NEAR(out[i], e, tolerance * std::max(1.0, std::abs(e))) << what << " at " << i;
        }
    };
    const auto re = [&](std::size_t i) { return complex[2 * i]; };
    const auto im = [&](std::size_t i) { return complex[2 * i + 1]; };

    VectorMath::phases(complex.data(), out.data(), count, Arithmetic::fast);
    check("phase", [&](std::size_t i) { return std::atan2(im(i), re(i)); }, 1e-14);
    VectorMath::magnitudes(complex.data(), out.data(), count, Arithmetic::fast);
    check("magnitude", [&](std::size_t i) { return std::hypot(re(i), im(i)); }, 1e-14);
    // log works in place on the magnitudes just written, so it must follow the magnitudes call.
    VectorMath::log(out.data(), count, Arithmetic::fast);
    check("log", [&](std::size_t i) { return std::log(std::hypot(re(i), im(i))); }, 1e-14);

    // out[i] holds the sum of the magnitudes before i, and out[count] the sum of all of them.
    VectorMath::running_magnitudes(complex.data(), out.data(), count, Arithmetic::fast);
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
    {
        ASSERT_NEAR(out[i], sum, 1e-13 * std::max(1.0, sum)) << "running sum at " << i;
        sum += std::hypot(re(i), im(i));
    }
    EXPECT_NEAR(out[count], sum, 1e-13 * sum);

    for (std::size_t i = 0; i < count; ++i)
        out[i] = spread(rng) * 8.0;
    // x keeps the arguments, since cos and exp10 overwrite out in place.
    const std::vector<double> x(out.begin(), out.begin() + count);
    VectorMath::cos(out.data(), count, Arithmetic::fast);
    check("cos", [&](std::size_t i) { return std::cos(x[i]); }, 1e-14);
    std::copy(x.begin(), x.end(), out.begin());
    VectorMath::exp10(out.data(), count, Arithmetic::fast);
    check("exp10", [&](std::size_t i) { return std::pow(10.0, x[i]); }, 1e-14);
    // tanh reads x and writes out, so out needs no restoring before it.
    VectorMath::tanh(x.data(), out.data(), count, Arithmetic::fast);
    check("tanh", [&](std::size_t i) { return std::tanh(x[i]); }, 1e-14);
    std::copy(x.begin(), x.end(), out.begin());
    for (auto& v : out)
        v *= 1e4; // phases far past 2 pi, as the oscillators' run
    // The scaled arguments reach about 2.4e5 in magnitude, hence the looser 1e-12 tolerance for
    // sin.
    const std::vector<double> far(out.begin(), out.begin() + count);
    VectorMath::sin(out.data(), count, Arithmetic::fast);
    check("sin", [&](std::size_t i) { return std::sin(far[i]); }, 1e-12);
}
