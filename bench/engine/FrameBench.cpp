// The cost of one engine frame (one hop through every stage built so far).
#include "engine/SubEngine.h"
#include "engine/SubEngineState.h"
#include "tests/support/HostBlock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace
{
void frame(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    auto engine = zv::test::makeEngine(rate, channels, channels > 2, 3);
    const std::size_t hop = engine->state().hop_size;
    // A bass line's worth of partials, so the peak search has work to do; generated up front so
    // only the engine is timed.
    const std::size_t hops = 64;
    zv::test::HostBlock signal(static_cast<std::size_t>(channels), hops * hop);
    for (auto& channel : signal.channels)
        for (std::size_t i = 0; i < channel.size(); ++i)
        {
            const double x = double(i) / rate;
            channel[i] = static_cast<float>(0.2 * std::sin(2 * M_PI * 110 * x) + 0.1 * std::sin(2 * M_PI * 165 * x)
                                            + 0.05 * std::sin(2 * M_PI * 220 * x + 1.0));
        }
    zv::test::HostBlock block(static_cast<std::size_t>(channels), hop);
    std::size_t next = 0;
    for (auto _ : state)
    {
        for (std::size_t c = 0; c < block.channels.size(); ++c)
            std::copy_n(signal.channels[c].begin() + static_cast<std::ptrdiff_t>(next * hop), hop,
                        block.channels[c].begin());
        next = (next + 1) % hops;
        engine->process(block.view());
        benchmark::ClobberMemory();
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations() * hop) / rate, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(frame)->ArgNames({"rate", "channels"})->Args({48000, 2})->Args({48000, 6})->Args({96000, 2})
    ->Unit(benchmark::kMicrosecond);
