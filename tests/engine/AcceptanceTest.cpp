// The whole engine as the plug-in drives it: parameter values through the shared mapping.
#include "core/EngineParameterMapping.h"
#include "core/ParameterTable.h"
#include "engine/SubEngine.h"
#include "engine/SubEngineState.h"
#include "tests/support/HostBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace zv::corvane::v1;
using zv::test::HostBlock;
namespace product = zv::xq::corvane::v1;

namespace
{
// Fills every channel with uniform samples in [-level, level) from a Mersenne Twister seeded with
// `seed`, so the same seed gives the same block on every run; the defaults test relies on this to
// compare the output against its own input.
HostBlock noise(std::size_t channels, std::size_t samples, unsigned seed, float level = 0.5f)
{
    HostBlock block(channels, samples);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-level, level);
    for (auto& channel : block.channels)
        for (auto& v : channel)
            v = d(rng);
    return block;
}

// Only the static parameters differ between the tests. `lfe` names the LFE channel index and is
// passed on as given. The result is whatever `SubEngine::construct` returns; the defaults test
// checks it against nullptr before use.
std::unique_ptr<SubEngine> engineFor(int rate, int channels, bool hasLfe = false, int lfe = 0)
{
    StaticParameters p;
    p.sample_rate = rate;
    p.num_channels = channels;
    p.has_lfe = hasLfe;
    p.lfe_channel = lfe;
    return SubEngine::construct(p);
}

// Runs a block through the engine in host blocks, updating before each as the driver does.
void render(SubEngine& engine, HostBlock& block, const DynamicParameters& d, std::size_t blockSize)
{
    // The block length need not be a multiple of `blockSize`. For example, 30000 samples in blocks
    // of 8192 gives four calls, starting at 0, 8192, 16384 and 24576.
    for (std::size_t start = 0; start < block.size(); start += blockSize)
    {
        // A fatal gtest assertion inside this void helper returns from `render` only. The calling
        // test goes on to its own checks, which then fail on the unprocessed samples.
        ASSERT_TRUE(engine.update(d));
        ASSERT_TRUE(engine.process(block.view(start, blockSize)));
    }
}

// An exactly zero sample gives log10(0) = -inf, so perfect silence passes the "below -160 dB"
// check.
double dbfs(float v)
{
    return 20.0 * std::log10(std::abs(double(v)));
}
} // namespace

// At the parameter defaults the engine must behave as a pure delay at each of the three rates. The
// first `latency` samples must be silent, and every later sample must equal the input `latency`
// samples earlier, bit for bit.
TEST(Acceptance, TransparentAtTheParameterDefaults)
{
    for (const int rate : {44100, 48000, 96000})
    {
        auto engine = engineFor(rate, 2);
        ASSERT_NE(engine, nullptr);
        const std::size_t latency = engine->latency();
        const auto d = product::makeDynamicParameters(product::defaultParameterValues(), 2, false);

        // 12 * latency / 4 is exactly 3 * latency. The extra 77 samples make the length an odd
        // amount past a whole number of latencies, so the last 512-sample host block is a partial
        // one.
        const HostBlock input = noise(2, 12 * latency / 4 + 77, 11);
        // `render` works in place, so the output starts as a copy and `input` stays untouched as
        // the reference.
        HostBlock output = input;
        render(*engine, output, d, 512);

        for (std::size_t c = 0; c < 2; ++c)
        {
            // These samples come from before the input started, so anything the engine leaks into
            // them must stay under -160 dBFS.
            for (std::size_t i = 0; i < latency; ++i)
                ASSERT_LT(dbfs(output.channels[c][i]), -160.0) << rate << " sample " << i;
            // Exact equality rather than a tolerance: at the defaults even rounding of the delayed
            // signal counts as a failure.
            for (std::size_t i = latency; i < output.size(); ++i)
                ASSERT_EQ(output.channels[c][i], input.channels[c][i - latency]) << rate << " sample " << i;
        }
    }
}

namespace
{
// Subs and the saturated band clearly audible.
DynamicParameters musical(int outputChannels)
{
    // Every sub and the saturated band start from the defaults and are then set to -6 dB gain,
    // with nonzero drive and colour. The non-finite tests and the block-size test use this setting
    // so that the processed paths really carry signal.
    auto values = product::defaultParameterValues();
    values[product::subGainA] = -6.0f;
    values[product::subGainB] = -6.0f;
    values[product::subGainC] = -6.0f;
    values[product::subDriveA] = 30.0f;
    values[product::subDriveB] = 30.0f;
    values[product::subDriveC] = 30.0f;
    values[product::satGain] = -6.0f;
    values[product::satDrive] = 40.0f;
    values[product::satColor] = 50.0f;
    return product::makeDynamicParameters(values, outputChannels, false);
}

// Harmonic bass notes: partials 2 to 8 of 55 Hz with no fundamental.
float bass(std::size_t t, int rate)
{
    // Partial k has amplitude 0.3 / k and phase 0.3 k. The sum of the amplitudes is 0.3 * (1/2 +
    // ... + 1/8) ≈ 0.515, so 0.5 * bass(t) never exceeds about 0.26. The lowest partial present is
    // 110 Hz.
    double v = 0.0;
    for (int k = 2; k <= 8; ++k)
        v += 0.3 / k * std::sin(2.0 * M_PI * 55.0 * k * double(t) / rate + 0.3 * k);
    return static_cast<float>(v);
}
} // namespace

// Each burst case gets a fresh stereo engine at 48 kHz. The test feeds the same bass line to both
// channels, puts NaN or infinity into it, and checks that the output becomes finite again and the
// effect keeps running.
TEST(Acceptance, RecoversFromNonFiniteInput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        float value;
        std::size_t length;
        bool bothChannels;
    } bursts[] = {
        {"one NaN", nan, 1, false},
        {"one +inf", inf, 1, false},
        {"one -inf", -inf, 1, true},
        {"NaN burst", nan, 3000, true},
        {"inf burst", inf, 700, false},
    };
    for (const auto& burst : bursts)
    {
        const int rate = 48000;
        auto engine = engineFor(rate, 2);
        // The test reads the hop size from the engine's state, so the block of 40 hops and the
        // burst position follow whatever hop the engine chose.
        const std::size_t hop = engine->state().hop_size;
        HostBlock block(2, 40 * hop);
        for (std::size_t i = 0; i < block.size(); ++i)
            block.channels[0][i] = block.channels[1][i] = 0.5f * bass(i, rate);
        // The burst starts 123 samples past a hop boundary, so it does not line up with the start
        // of any hop.
        const std::size_t start = 10 * hop + 123;
        for (std::size_t i = start; i < start + burst.length; ++i)
        {
            // The right channel always gets the burst. The left channel gets it only for the cases
            // marked `bothChannels`, which checks that a clean channel is not harmed by its
            // neighbour.
            block.channels[1][i] = burst.value;
            if (burst.bothChannels)
                block.channels[0][i] = burst.value;
        }
        // The host blocks are 256 samples long, independent of the hop size.
        render(*engine, block, musical(2), 256);

        // A few hops after the burst has passed through the pipeline, every sample is finite.
        const std::size_t recovered = start + burst.length + engine->latency() + 2 * hop;
        // Samples before `recovered` are not checked at all; the burst may leave non-finite values
        // there.
        for (std::size_t c = 0; c < 2; ++c)
            for (std::size_t i = recovered; i < block.size(); ++i)
                ASSERT_TRUE(std::isfinite(block.channels[c][i])) << burst.name << " channel " << c << " sample " << i;
        // And the effect is still working: the saturated band is there.
        EXPECT_GT(std::abs(block.channels[0][block.size() - 100]), 0.0f) << burst.name;
    }
}

// For NaN, +inf and -inf in turn, a single bad input sample may appear in the output only at its
// own delayed position in its own channel. Every other sample must stay finite, and the sub and
// saturation meters must still read signal.
TEST(Acceptance, ANonFiniteSampleCostsOnlyItselfInTheOutput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float bad : {nan, inf, -inf})
    {
        const int rate = 48000;
        auto engine = engineFor(rate, 2);
        const std::size_t hop = engine->state().hop_size;
        const std::size_t latency = engine->latency();
        HostBlock block(2, 40 * hop);
        for (std::size_t i = 0; i < block.size(); ++i)
            block.channels[0][i] = block.channels[1][i] = 0.5f * bass(i, rate);
        // One bad sample every 1000 in the right channel: every hop holds some.
        std::vector<bool> badAt(block.size(), false);
        // `badAt` is indexed by input time. The check below compares output sample i against
        // `badAt[i - latency]`.
        for (std::size_t i = 500; i < block.size(); i += 1000)
        {
            block.channels[1][i] = bad;
            badAt[i] = true;
        }
        render(*engine, block, musical(2), 256);

        // The delayed original still carries each one, sample for sample; nothing else is lost.
        for (std::size_t c = 0; c < 2; ++c)
            for (std::size_t i = latency; i < block.size(); ++i)
                ASSERT_EQ(!std::isfinite(block.channels[c][i]), c == 1 && badAt[i - latency])
                    << bad << " channel " << c << " sample " << i;
        // And the processed paths still run: the subs and the saturated band are there.
        const auto& levels = engine->levels();
        // The thresholds are -60 dB for the subs meter and -80 dB for the saturation meter. A path
        // silenced by the bad samples would fail these checks.
        EXPECT_GT(levels.subs[1].rms, -60.0f) << bad;
        EXPECT_GT(levels.saturation[1].rms, -80.0f) << bad;
    }
}

namespace
{
// Returns the defaults unchanged. Each test that uses it then switches on only the part it
// examines.
product::ParameterValues silentEffect()
{
    auto values = product::defaultParameterValues();
    return values; // subs and saturation at -100 dB: nothing added
}

// One hop at a time through `process`, updating before each, as a host with hop-sized blocks.
struct HopRunner
{
    // The runner holds a reference to the engine, so the engine must outlive it.
    SubEngine& engine;
    std::size_t hop;
    std::size_t channels;
    // Absolute sample time. It carries each signal on across `run` calls and advances by `hop`
    // each time, so consecutive hops join without a phase jump.
    std::size_t time = 0;

    template <typename Signal>
    HostBlock run(const DynamicParameters& d, Signal&& signal)
    {
        // The block holds exactly one hop, so each `process` call handles one whole frame.
        HostBlock block(channels, hop);
        for (std::size_t i = 0; i < hop; ++i)
            for (std::size_t c = 0; c < channels; ++c)
                block.channels[c][i] = static_cast<float>(signal(c, time + i));
        time += hop;
        // EXPECT rather than ASSERT records a failure but still returns the block, so the caller's
        // own checks still run.
        EXPECT_TRUE(engine.update(d));
        EXPECT_TRUE(engine.process(block.view()));
        return block;
    }
};

// Partials `first` to `last` of `f0`, where partial k has amplitude 0.25 / k and phase 0.4 k.
float harmonic(std::size_t t, int rate, double f0, int first, int last)
{
    double v = 0.0;
    for (int k = first; k <= last; ++k)
        v += 0.25 / k * std::sin(2.0 * M_PI * f0 * k * double(t) / rate + 0.4 * k);
    return static_cast<float>(v);
}

// Least-squares amplitude of a sinusoid at `frequency` in x, and the share of x's energy it leaves.
std::pair<double, double> sineFit(const std::vector<double>& x, double frequency, int rate)
{
    // Fits a sin + b cos at the given frequency by least squares. The sums form the 2x2 normal
    // equations, and `xx` is the energy of x. `x` must be non-empty and not all zero, or the
    // divisions by `det` and `xx` have no finite result.
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0, xx = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double s = std::sin(2 * M_PI * frequency * double(i) / rate);
        const double c = std::cos(2 * M_PI * frequency * double(i) / rate);
        ss += s * s, cc += c * c, sc += s * c, xs += x[i] * s, xc += x[i] * c, xx += x[i] * x[i];
    }
    const double det = ss * cc - sc * sc;
    // Cramer's rule on the normal equations. The sine and cosine are not exactly orthogonal over a
    // finite window, so the `sc` terms matter.
    const double a = (xs * cc - xc * sc) / det;
    const double b = (xc * ss - xs * sc) / det;
    double residual = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double fit = a * std::sin(2 * M_PI * frequency * double(i) / rate) + b * std::cos(2 * M_PI * frequency * double(i) / rate);
        residual += (x[i] - fit) * (x[i] - fit);
    }
    // Returns the amplitude sqrt(a² + b²) and the share of x's energy the fitted sine does not
    // explain; 0 means x is exactly that sine.
    return {std::hypot(a, b), residual / xx};
}
} // namespace

// Only sub B is switched on, at 0 dB. A 100 Hz tone with partials 1 to 6 must be detected, start
// sounding three frames after detection, and give a clean sine at 50 Hz.
TEST(Acceptance, HarmonicToneGivesSubBAnOctaveDownThreeFramesLate)
{
    const int rate = 48000;
    auto engine = engineFor(rate, 2);
    const auto& s = engine->state();
    auto values = silentEffect();
    values[product::subGainB] = 0.0f;
    const auto d = product::makeDynamicParameters(values, 2, false);
    HopRunner runner{*engine, s.hop_size, 2};

    // -1 means "not seen yet". Each variable records only the first frame that shows the event.
    int detected = -1, active = -1;
    std::vector<double> rendered;
    for (int frame = 0; frame < 24; ++frame)
    {
        runner.run(d, [&](std::size_t, std::size_t t) { return harmonic(t, rate, 100.0, 1, 6); });
        // A chosen frequency above 0 is taken as sub B's first detection.
        if (detected < 0 && s.chosen[1].frequency > 0.0)
        {
            // The first frame has no predecessor: its frequency is a bin centre.
            EXPECT_NEAR(s.chosen[1].frequency, 100.0, s.bin_width);
            detected = frame;
        }
        // A chirp state other than 0 is taken as sub B starting to sound.
        if (active < 0 && s.chirps[1].state() != 0)
            active = frame;
        // Frames 14 to 23 give ten hops of rendered sub B, well after its start, for the sine fit.
        if (frame >= 14)
            rendered.insert(rendered.end(), s.rendered_sub[1].begin(), s.rendered_sub[1].end());
        EXPECT_EQ(s.chirps[0].state(), 0) << "sub A's gain is -inf";
    }
    ASSERT_GE(detected, 0);
    EXPECT_EQ(active, detected + 3);
    EXPECT_NEAR(s.chirps[1].frequency(), 50.0, 0.1);

    // The fit uses the chirp's own frequency. A residual under 1e-3 means less than 0.1% of the
    // rendered energy lies outside that one sine.
    const auto [amplitude, residual] = sineFit(rendered, s.chirps[1].frequency(), rate);
    EXPECT_GT(amplitude, 0.01);
    EXPECT_LT(residual, 1e-3) << "a clean sine";
}

// All three subs are at 0 dB, and a 30 Hz tone has partials 2 to 9 (60 to 270 Hz). Each sub must
// lock onto a partial inside its own band and render it an octave down without phase steps.
TEST(Acceptance, MissingFundamentalGivesEachSubAnOctaveBelowItsPartial)
{
    const int rate = 48000;
    auto engine = engineFor(rate, 2);
    const auto& s = engine->state();
    auto values = silentEffect();
    values[product::subGainA] = values[product::subGainB] = values[product::subGainC] = 0.0f;
    const auto d = product::makeDynamicParameters(values, 2, false);
    HopRunner runner{*engine, s.hop_size, 2};
    const double f0 = 30.0; // partials from 60 Hz: sub A's band, then B's and C's

    std::array<std::vector<double>, 3> rendered;
    for (int frame = 0; frame < 30; ++frame)
    {
        runner.run(d, [&](std::size_t, std::size_t t) { return harmonic(t, rate, f0, 2, 9); });
        // The first ten frames are skipped. Frames 10 to 29 are collected separately for each sub.
        if (frame >= 10)
            for (std::size_t sub = 0; sub < 3; ++sub)
                rendered[sub].insert(rendered[sub].end(), s.rendered_sub[sub].begin(), s.rendered_sub[sub].end());
    }

    // The ranges in Hz that twice each sub's frequency must fall in, for subs A, B and C.
    const double bands[3][2] = {{25, 67}, {77, 139}, {149, 223}};
    for (std::size_t sub = 0; sub < 3; ++sub)
    {
        // Twice the chirp's frequency is the partial the sub was derived from. A 60 Hz sub means
        // the 120 Hz partial.
        const double picked = 2.0 * s.chirps[sub].frequency();
        EXPECT_GE(picked, bands[sub][0]) << sub;
        EXPECT_LE(picked, bands[sub][1]) << sub;
        // std::remainder is near 0 only for a multiple of 30 Hz. For example, 120 gives 0, while
        // 135 would give ±15 and fail.
        EXPECT_NEAR(std::remainder(picked, f0), 0.0, 0.2) << "a partial of the tone: " << picked;

        // Phase-continuous: no step between samples beyond what the sine's own slope allows.
        const auto& x = rendered[sub];
        double peak = 0.0, largestStep = 0.0;
        for (std::size_t i = 1; i < x.size(); ++i)
        {
            peak = std::max(peak, std::abs(x[i]));
            largestStep = std::max(largestStep, std::abs(x[i] - x[i - 1]));
        }
        ASSERT_GT(peak, 0.005) << sub;
        // A sine of amplitude P at frequency f changes by at most 2πf/rate · P per sample, and the
        // bound adds a 20% margin. With picked = 120 (a 60 Hz sub) at 48 kHz, the bound is about
        // 0.0094 · peak.
        EXPECT_LT(largestStep, 1.2 * 2 * M_PI * (picked / 2.0) / rate * peak) << sub;
    }
}

// Mono, with the dry signal muted, so the output is only the saturated band. A 0.8-amplitude 70 Hz
// sine at full drive must gain harmonics while keeping the region above 2 kHz at least 40 dB below
// them.
TEST(Acceptance, SaturationAddsHarmonicsOnlyBelowItsLowPass)
{
    const int rate = 48000;
    auto engine = engineFor(rate, 1);
    auto values = silentEffect();
    values[product::satGain] = 0.0f;
    values[product::satDrive] = 100.0f;
    values[product::satColor] = 60.0f;
    values[product::dryMute] = 1.0f;
    const auto d = product::makeDynamicParameters(values, 1, false);
    HopRunner runner{*engine, engine->state().hop_size, 1};

    std::vector<double> out;
    for (int frame = 0; frame < 24; ++frame)
    {
        const HostBlock block = runner.run(d, [&](std::size_t, std::size_t t) {
            return 0.8f * std::sin(2.0 * M_PI * 70.0 * double(t) / rate + 0.5);
        });
        // The first eight frames are skipped while the engine settles.
        if (frame >= 8)
            out.insert(out.end(), block.channels[0].begin(), block.channels[0].end());
    }
    // Truncates, or zero-pads, the collected samples to 16384 = 2^14, the length that order 14 of
    // the FFT expects.
    out.resize(16384);

    RealFft fft;
    ASSERT_TRUE(fft.init(14, 1));
    // A Hann window, so leakage from the strong 70 Hz line does not spill into the bands that are
    // measured.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] *= 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(out.size()));
    // A real FFT of N samples gives N/2 + 1 bins, from DC up to Nyquist.
    std::vector<std::complex<double>> bins(out.size() / 2 + 1);
    ASSERT_TRUE(fft.forward(out, bins));
    // 48000 / 16384 ≈ 2.93 Hz per bin.
    const double width = double(rate) / double(out.size());
    double harmonics = 0, above = 0;
    for (std::size_t k = 0; k < bins.size(); ++k)
    {
        const double f = double(k) * width;
        const double e = std::norm(bins[k]);
        // 120 to 600 Hz holds harmonics 2 to 8 of 70 Hz (140 to 560 Hz) and excludes the
        // fundamental.
        if (f > 120 && f < 600)
            harmonics += e;
        if (f > 2000)
            above += e;
    }
    EXPECT_GT(harmonics, 0.0) << "the curve adds harmonics of 70 Hz";
    EXPECT_LT(10 * std::log10(above / harmonics), -40.0) << "nothing much above the low-pass";
}

TEST(Acceptance, RoutingOfSubsSaturationAndTheLfeOriginal)
{
    const int rate = 48000;
    // Channel c is scaled by 1 - 0.1c, so every channel's input differs from the others.
    const auto bassIn = [&](std::size_t c, std::size_t t) { return (1.0 - 0.1 * double(c)) * harmonic(t, rate, 30.0, 2, 9); };
    const auto energy = [](const std::vector<double>& x) {
        double e = 0;
        for (double v : x)
            e += v * v;
        return e;
    };

    struct Case
    {
        const char* name;
        int channels;
        bool subs;
        bool saturation;
    };
    for (const Case c : {Case{"5.1 subs", 6, true, false}, Case{"5.1 saturation", 6, false, true},
                         Case{"stereo subs", 2, true, false}, Case{"stereo saturation", 2, false, true}})
    {
        const bool surround = c.channels == 6;
        // The 5.1 cases put the LFE on channel 3; the stereo cases pass hasLfe = false.
        auto engine = engineFor(rate, c.channels, surround, 3);
        auto values = silentEffect();
        values[product::dryMute] = 1.0f; // the LFE original follows it with the switch at POST
        if (c.subs)
            values[product::subGainA] = values[product::subGainB] = values[product::subGainC] = 0.0f;
        if (c.saturation)
        {
            values[product::satGain] = 0.0f;
            values[product::satDrive] = 50.0f;
        }
        const auto d = product::makeDynamicParameters(values, c.channels, false);
        // Start at the settings, not ramping from construction's (saturation at -100 dB).
        ASSERT_TRUE(engine->update(d));
        engine->reset();
        HopRunner runner{*engine, engine->state().hop_size, std::size_t(c.channels)};
        std::vector<std::vector<double>> out(std::size_t(c.channels));
        for (int frame = 0; frame < 20; ++frame)
        {
            const HostBlock block = runner.run(d, bassIn);
            for (std::size_t ch = 0; ch < out.size(); ++ch)
                out[ch].insert(out[ch].end(), block.channels[ch].begin(), block.channels[ch].end());
        }
        for (std::size_t ch = 0; ch < out.size(); ++ch)
        {
            const bool lfe = surround && ch == 3;
            // In 5.1, the subs must appear only on the LFE channel and the saturation on every
            // channel but the LFE. In stereo, every channel carries signal in both cases. Every
            // channel not expected to carry signal must have exactly zero energy.
            const bool expected = surround ? (c.subs ? lfe : !lfe) : true;
            if (expected)
                EXPECT_GT(energy(out[ch]), 1e-3) << c.name << " channel " << ch;
            else
                EXPECT_EQ(energy(out[ch]), 0.0) << c.name << " channel " << ch;
        }
        if (!surround && c.subs)
        {
            // With the dry signal muted, both stereo channels must be bit-identical even though
            // their inputs differ by 10%.
            EXPECT_EQ(out[0], out[1]) << "the same subs in both channels";
        }
    }

    // The LFE channel's original goes through its own gain; with the switch at PRE the original
    // gain does not touch it.
    auto engine = engineFor(rate, 6, true, 3);
    // The second part checks the 5.1 originals with only gains set: the LFE gain at -6 dB, the
    // original gain at -3 dB, and the switch at 0.
    auto values = silentEffect();
    values[product::originalGain] = -3.0f;
    values[product::lfeGain] = -6.0f;
    values[product::lfePrePostSwitch] = 0.0f;
    const auto d = product::makeDynamicParameters(values, 6, false);
    ASSERT_TRUE(engine->update(d));
    engine->reset();
    HopRunner runner{*engine, engine->state().hop_size, 6};
    const std::size_t latency = engine->latency();
    std::vector<HostBlock> blocks;
    for (int frame = 0; frame < 8; ++frame)
        blocks.push_back(runner.run(d, bassIn));
    // The factors are computed as 10^(dB/20) in float arithmetic, about 0.501 and 0.708.
    const double lfeGain = std::pow(10.0f, -6.0f * 0.05f);
    const double originalGain = std::pow(10.0f, -3.0f * 0.05f);
    // Output time t maps to hop t / hop and position t % hop. For example, t = hop + 5 reads
    // blocks[1][5].
    for (std::size_t t = latency; t < 8 * runner.hop; ++t)
    {
        const auto& block = blocks[t / runner.hop];
        const std::size_t i = t % runner.hop;
        // The expected value is built as a float sample times the gain in double, then rounded to
        // float. ASSERT_EQ then compares the exact float.
        ASSERT_EQ(block.channels[3][i], float(double(float(bassIn(3, t - latency))) * lfeGain)) << t;
        ASSERT_EQ(block.channels[0][i], float(double(float(bassIn(0, t - latency))) * originalGain)) << t;
    }
}

// Once the mute is set, the output must fall linearly from full level to 0 across exactly one hop,
// and the hop after that must be exact silence.
TEST(Acceptance, MuteFadesOverExactlyOneHop)
{
    const int rate = 48000;
    auto engine = engineFor(rate, 1);
    auto values = silentEffect();
    auto d = product::makeDynamicParameters(values, 1, false);
    ASSERT_TRUE(engine->update(d));
    engine->reset();
    HopRunner runner{*engine, engine->state().hop_size, 1};
    // A constant 0.5 in every sample makes the fade's shape directly visible.
    const auto constant = [](std::size_t, std::size_t) { return 0.5; };
    for (int frame = 0; frame < 6; ++frame)
        runner.run(d, constant);

    // The frame after the mute is set fades to 0 across its hop; the one after it is silent.
    values[product::dryMute] = 1.0f;
    d = product::makeDynamicParameters(values, 1, false);
    runner.run(d, constant); // hands out the last unmuted frame
    const HostBlock fading = runner.run(d, constant);
    const HostBlock silent = runner.run(d, constant);
    const double hop = double(runner.hop);
    for (std::size_t n = 0; n < runner.hop; ++n)
    {
        // The expected value is 0.5 · (1 − n / hop). It gives 0.5 at n = 0 and 0.25 at n = hop /
        // 2, and it never reaches 0 within the fading hop.
        ASSERT_EQ(fading.channels[0][n], float(0.5 * (1.0 + double(n) * (0.0 - 1.0) / hop))) << n;
        ASSERT_EQ(silent.channels[0][n], 0.0f) << n;
    }
}

// With the original, sub B and the saturation all muted, the output must be silent. The meters for
// those paths must still read the signal from before each mute.
TEST(Acceptance, MeterTapsAndMutedSignals)
{
    const int rate = 48000;
    auto engine = engineFor(rate, 2);
    auto values = silentEffect();
    values[product::originalGain] = -6.0f;
    values[product::outputGain] = -3.0f;
    values[product::dryMute] = 1.0f;
    values[product::subGainB] = 0.0f;
    values[product::subMuteB] = 1.0f;
    values[product::satGain] = -10.0f;
    values[product::satMute] = 1.0f;
    const auto d = product::makeDynamicParameters(values, 2, false);
    ASSERT_TRUE(engine->update(d));
    engine->reset();
    HopRunner runner{*engine, engine->state().hop_size, 2};
    // Each run replaces `last`, so after the loop it holds only the 20th hop.
    HostBlock last(2, 1);
    for (int frame = 0; frame < 20; ++frame)
        last = runner.run(d, [&](std::size_t, std::size_t t) { return 0.5 * harmonic(t, rate, 100.0, 1, 6); });

    // Muted, the output is silent; the meters still read the signals before their mutes.
    for (const auto& channel : last.channels)
        for (float v : channel)
            ASSERT_EQ(v, 0.0f);
    const auto& levels = engine->levels();
    const float minusInfinity = -std::numeric_limits<float>::infinity();
    // On a silent output, both RMS and peak read exactly -infinity rather than a floor value.
    EXPECT_EQ(levels.output[0].rms, minusInfinity);
    EXPECT_EQ(levels.output[0].peak, minusInfinity);
    EXPECT_GT(levels.original[0].rms, -40.0f);
    EXPECT_GT(levels.saturation[0].rms, -60.0f);
    EXPECT_GT(levels.subs[1].rms, -60.0f);
    // Sub A was never switched on, so its meter also reads -infinity.
    EXPECT_EQ(levels.subs[0].rms, minusInfinity);

    // The original meter sits after the original gain: 6 dB under the same meter at 0 dB.
    auto reference = engineFor(rate, 2);
    values[product::originalGain] = 0.0f;
    const auto atUnity = product::makeDynamicParameters(values, 2, false);
    ASSERT_TRUE(reference->update(atUnity));
    reference->reset();
    HopRunner referenceRunner{*reference, reference->state().hop_size, 2};
    for (int frame = 0; frame < 20; ++frame)
        referenceRunner.run(atUnity, [&](std::size_t, std::size_t t) { return 0.5 * harmonic(t, rate, 100.0, 1, 6); });
    EXPECT_NEAR(reference->levels().original[0].rms - levels.original[0].rms, 6.0, 0.01);
}

// At 44.1 kHz with three channels and the LFE on channel 2, the output for host blocks of 1, 64,
// 512 and 1000 samples must equal the output for 8192-sample blocks, bit for bit.
TEST(Acceptance, BlockSizeDoesNotChangeTheOutput)
{
    const int rate = 44100;
    HostBlock input(3, 30000);
    // Channels 0, 1 and 2 get the bass line scaled by 1, 0.8 and 0.6.
    for (std::size_t i = 0; i < input.size(); ++i)
        for (std::size_t c = 0; c < 3; ++c)
            input.channels[c][i] = (1.0f - 0.2f * float(c)) * bass(i, rate);
    std::vector<std::vector<float>> reference;
    // The first size, 8192, gives the reference. Each later size builds a fresh engine, so no
    // state carries over between runs.
    for (std::size_t blockSize : {8192, 1, 64, 512, 1000})
    {
        auto engine = engineFor(rate, 3, true, 2);
        HostBlock block = input;
        render(*engine, block, musical(3), blockSize);
        if (reference.empty())
            reference = block.channels;
        else
            ASSERT_EQ(block.channels, reference) << blockSize;
    }
    double energy = 0;
    for (float v : reference[2])
        energy += double(v) * v;
    // Energy above 1 on channel 2 shows that the comparison was not made between silent outputs.
    EXPECT_GT(energy, 1.0) << "the subs are on the LFE channel";
}
