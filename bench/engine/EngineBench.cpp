// The whole engine as a host drives it: speed as a multiple of real time on one core, and the
// worst single block, per channel layout, rate and block size.
#include "bench/engine/BenchSignal.h"
#include "engine/SubEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <utility>

namespace
{
// The thread's own processor time: a block's cost without the time the shared machine gave to
// other work meanwhile.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// With `timed`, every block's own processor time is read for the percentile and the worst block;
// reading the thread's clock is a system call that costs about as much as a 64-sample block's
// work, so the speed is measured in a run without it.
template <bool timed> void run(benchmark::State& state)
{
    zv::bench::flushDenormals();
    const int rate = static_cast<int>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    const std::size_t block = static_cast<std::size_t>(state.range(2));

    auto engine = zv::bench::makeEngine(rate, channels);
    const auto settings = zv::bench::musicalSettings(channels);

    // Ten seconds of bass per channel, a little quieter channel by channel.
    const std::vector<float> notes = zv::bench::bassNotes(rate, 10.0);
    std::vector<std::vector<float>> buffers(static_cast<std::size_t>(channels), std::vector<float>(block));
    std::size_t position = 0;
    std::vector<double> costs;
    if (timed)
        costs.reserve(1 << 22);
    std::size_t blocks = 0;

    for (auto _ : state)
    {
        if (position + block > notes.size())
            position = 0;
        for (std::size_t c = 0; c < buffers.size(); ++c)
            for (std::size_t i = 0; i < block; ++i)
                buffers[c][i] = notes[position + i] * (1.0f - 0.1f * float(c));
        position += block;

        zv::corvane::v1::BufferView<float> view;
        view.num_channels = static_cast<std::uint32_t>(channels);
        view.num_samples = block;
        for (std::size_t c = 0; c < buffers.size(); ++c)
            view.channel_data[c] = buffers[c].data();

        if constexpr (timed)
        {
            const double start = threadSeconds();
            engine->update(settings);
            engine->process(view);
            const double seconds = threadSeconds() - start;
            // The first second fills the pipeline; after it every block is representative.
            if (++blocks * block > static_cast<std::size_t>(rate) && costs.size() < costs.capacity())
                costs.push_back(seconds);
        }
        else
        {
            engine->update(settings);
            engine->process(view);
        }
        benchmark::ClobberMemory();
    }
    state.counters["block_us"] = 1e6 * static_cast<double>(block) / rate;
    if constexpr (!timed)
    {
        const double audio = static_cast<double>(state.iterations() * block) / rate;
        state.counters["x_realtime"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
    }
    if (!costs.empty())
    {
        std::sort(costs.begin(), costs.end());
        state.counters["p999_block_us"] = 1e6 * costs[costs.size() * 999 / 1000];
        state.counters["worst_block_us"] = 1e6 * costs.back();
    }
}

void engine(benchmark::State& state)
{
    run<false>(state);
}

void engine_blocks(benchmark::State& state)
{
    run<true>(state);
}
// Stereo and 5.1 at 48 kHz, stereo at 96 kHz, each with small and large host blocks.
void layouts(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"rate", "channels", "block"});
    for (const auto& [rate, channels] : {std::pair{48000, 2}, std::pair{48000, 6}, std::pair{96000, 2}})
        for (const int block : {64, 512})
            b->Args({rate, channels, block});
}
} // namespace

BENCHMARK(engine)
    ->Apply(layouts)
    ->MinTime(3.0);

BENCHMARK(engine_blocks)
    ->Apply(layouts)
    ->MinTime(3.0);
