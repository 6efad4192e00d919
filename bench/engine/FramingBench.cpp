// Engine throughput through the host-block framing, in samples per second per channel.
#include "engine/SubEngine.h"
#include "tests/support/HostBlock.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
void framing(benchmark::State& state)
{
    // The block size is independent of the engine's hop, so this exercises the framing that splits
    // or gathers host blocks into hops.
    const int channels = static_cast<int>(state.range(0));
    const std::size_t blockSize = static_cast<std::size_t>(state.range(1));
    auto engine = zv::test::makeEngine(48000, channels, channels > 2, 3);
    zv::test::HostBlock block(static_cast<std::size_t>(channels), blockSize);
    std::size_t t = 0;
    for (auto _ : state)
    {
        // The sine is generated inside the timed loop, so its cost is counted. At 0.01 rad per
        // sample and 48 kHz it is about 76 Hz. `t` continues across blocks, so the waveform has no
        // seams.
        for (auto& channel : block.channels)
            for (std::size_t i = 0; i < blockSize; ++i)
                channel[i] = static_cast<float>(0.25 * std::sin(0.01 * double(t + i)));
        t += blockSize;
        engine->process(block.view());
        benchmark::ClobberMemory();
    }
    // Items are samples per channel, whatever the channel count.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * blockSize));
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations() * blockSize) / 48000.0, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(framing)->ArgNames({"channels", "block"})->Args({2, 512})->Args({16, 512})->Args({2, 64});
