// Where a frame's time goes, stage by stage, for the configurations of the engine benchmark.
#include "bench/engine/BenchSignal.h"
#include "engine/StageTimer.h"
#include "engine/SubEngine.h"
#include "engine/SubEngineState.h"

#include <benchmark/benchmark.h>

namespace
{
void stages(benchmark::State& state)
{
    // The run matches the plug-in's floating-point mode, so denormal slowdowns do not distort a
    // stage.
    zv::bench::flushDenormals();
    const int rate = static_cast<int>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    auto engine = zv::bench::makeEngine(rate, channels);
    const auto settings = zv::bench::musicalSettings(channels);
    // Each buffer is exactly one hop long, so each iteration drives exactly one frame.
    const std::size_t hop = engine->state().hop_size;
    const std::vector<float> notes = zv::bench::bassNotes(rate, 10.0);
    std::vector<std::vector<float>> buffers(static_cast<std::size_t>(channels), std::vector<float>(hop));
    std::size_t position = 0;

    // The totals are a shared accumulator that persists between runs. Zeroing them here keeps
    // earlier configurations out of this one's counters.
    auto& totals = zv::corvane::v1::StageTimer::totals();
    totals.fill(0.0);
    for (auto _ : state)
    {
        // The position wraps back to the start before a hop would read past the ten seconds.
        if (position + hop > notes.size())
            position = 0;
        // Every channel gets the same unscaled notes.
        for (std::size_t c = 0; c < buffers.size(); ++c)
            std::copy_n(notes.begin() + static_cast<std::ptrdiff_t>(position), hop, buffers[c].begin());
        position += hop;
        zv::corvane::v1::BufferView<float> view;
        view.num_channels = static_cast<std::uint32_t>(channels);
        view.num_samples = hop;
        for (std::size_t c = 0; c < buffers.size(); ++c)
            view.channel_data[c] = buffers[c].data();
        // The settings are re-applied every frame, as the engine benchmark does, so their cost
        // counts in the stage totals.
        engine->update(settings);
        engine->process(view);
    }
    // Microseconds per frame in each stage.
    for (std::size_t i = 0; i < totals.size(); ++i)
        state.counters[zv::corvane::v1::StageTimer::names[i]] =
            1e6 * totals[i] / static_cast<double>(state.iterations());
}
} // namespace

// With at least two seconds per configuration, the per-stage averages cover many frames.
BENCHMARK(stages)->ArgNames({"rate", "channels"})->Args({48000, 2})->Args({48000, 6})->Args({96000, 2})
    ->Unit(benchmark::kMicrosecond)->MinTime(2.0);
