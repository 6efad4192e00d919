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
    for (std::size_t start = 0; start < block.size(); start += blockSize)
    {
        ASSERT_TRUE(engine.update(d));
        ASSERT_TRUE(engine.process(block.view(start, blockSize)));
    }
}

double dbfs(float v)
{
    return 20.0 * std::log10(std::abs(double(v)));
}
} // namespace

TEST(Acceptance, TransparentAtTheParameterDefaults)
{
    for (const int rate : {44100, 48000, 96000})
    {
        auto engine = engineFor(rate, 2);
        ASSERT_NE(engine, nullptr);
        const std::size_t latency = engine->latency();
        const auto d = product::makeDynamicParameters(product::defaultParameterValues(), 2, false);

        const HostBlock input = noise(2, 12 * latency / 4 + 77, 11);
        HostBlock output = input;
        render(*engine, output, d, 512);

        for (std::size_t c = 0; c < 2; ++c)
        {
            for (std::size_t i = 0; i < latency; ++i)
                ASSERT_LT(dbfs(output.channels[c][i]), -160.0) << rate << " sample " << i;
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
    double v = 0.0;
    for (int k = 2; k <= 8; ++k)
        v += 0.3 / k * std::sin(2.0 * M_PI * 55.0 * k * double(t) / rate + 0.3 * k);
    return static_cast<float>(v);
}
} // namespace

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
        const std::size_t hop = engine->state().hop_size;
        HostBlock block(2, 40 * hop);
        for (std::size_t i = 0; i < block.size(); ++i)
            block.channels[0][i] = block.channels[1][i] = 0.5f * bass(i, rate);
        const std::size_t start = 10 * hop + 123;
        for (std::size_t i = start; i < start + burst.length; ++i)
        {
            block.channels[1][i] = burst.value;
            if (burst.bothChannels)
                block.channels[0][i] = burst.value;
        }
        render(*engine, block, musical(2), 256);

        // A few hops after the burst has passed through the pipeline, every sample is finite.
        const std::size_t recovered = start + burst.length + engine->latency() + 2 * hop;
        for (std::size_t c = 0; c < 2; ++c)
            for (std::size_t i = recovered; i < block.size(); ++i)
                ASSERT_TRUE(std::isfinite(block.channels[c][i])) << burst.name << " channel " << c << " sample " << i;
        // And the effect is still working: the saturated band is there.
        EXPECT_GT(std::abs(block.channels[0][block.size() - 100]), 0.0f) << burst.name;
    }
}
