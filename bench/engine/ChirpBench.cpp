// The three sub oscillators rendering one 48 kHz frame (hop 1024) each, towards targets that
// change every frame: the sines in bulk (exact and fast) against one std::sin per sample.
#include "engine/ContiguousChirp.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using namespace zv::corvane::v1;

// Every chirp is set up at this rate, and the real-time counter divides by it.
constexpr std::uint32_t rate = 48000;
// Samples rendered per sub per iteration: 1024 samples at 48 kHz is about 21.3 ms of audio.
constexpr std::uint32_t hop = 1024;

struct Target
{
    // A frame's target for one sub: frequency in Hz, a phase in radians and an amplitude.
    double frequency, phase, amplitude;
};

// 64 frames of gliding targets per sub, around 25, 50 and 100 Hz.
std::vector<std::array<Target, 3>> make_targets()
{
    std::vector<std::array<Target, 3>> targets(64);
    for (std::size_t k = 0; k < targets.size(); ++k)
        for (std::size_t s = 0; s < 3; ++s)
        {
            // A distinct index for every frame and sub pair: frame 2, sub 1 gives 7. This keeps
            // the three subs from gliding in step.
            const double x = static_cast<double>(k * 3 + s);
            // The frequency is 25·2^s scaled by up to ±10 %, so sub 2 moves between 90 and 110 Hz.
            // The phase is wrapped into [0, 2π), and the amplitude stays between 0.3 and 0.7.
            targets[k][s] = {25.0 * double(1 << s) * (1.0 + 0.1 * std::sin(0.37 * x)),
                             std::fmod(1.7 * x, 6.283185307179586), 0.5 + 0.2 * std::sin(0.11 * x)};
        }
    return targets;
}

// E chooses how the sines are evaluated and A chooses the arithmetic. A defaults to exact, so only
// the fast variant passes it.
template <SineEvaluation E, Arithmetic A = Arithmetic::exact> void chirps(benchmark::State& state)
{
    std::array<ContiguousChirp<double, E>, 3> chirp;
    std::array<std::vector<double>, 3> rendered;
    for (std::size_t s = 0; s < 3; ++s)
    {
        chirp[s].setup(rate, hop);
        chirp[s].set_arithmetic(A);
        chirp[s].design(10.0, 0.5, 90.0 * double(1 << s), 2.4);
        rendered[s].assign(hop, 0.0);
    }
    const auto targets = make_targets();
    std::size_t k = 0;
    for (auto _ : state)
    {
        // The loop cycles through the 64 frames, so the targets keep changing however many
        // iterations run.
        const auto& frame = targets[k++ % targets.size()];
        for (std::size_t s = 0; s < 3; ++s)
            chirp[s].render(rendered[s].data(), hop, frame[s].frequency, frame[s].phase,
                            frame[s].amplitude);
        benchmark::DoNotOptimize(rendered[0].data());
        benchmark::DoNotOptimize(rendered[1].data());
        benchmark::DoNotOptimize(rendered[2].data());
        // Together with the three DoNotOptimize calls, this keeps the compiler from dropping
        // renders whose output is never read.
        benchmark::ClobberMemory();
    }
    // The item count is samples of one sub, not the three subs' total.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * hop));
    // Seconds of audio rendered; kIsRate divides it by elapsed time, giving a multiple of real
    // time.
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations() * hop) / rate, benchmark::Counter::kIsRate);
}

void chirps_bulk_sine(benchmark::State& state)
{
    chirps<SineEvaluation::bulk>(state);
}

void chirps_fast_bulk_sine(benchmark::State& state)
{
    chirps<SineEvaluation::bulk, Arithmetic::fast>(state);
}

void chirps_std_sin(benchmark::State& state)
{
    chirps<SineEvaluation::scalar>(state);
}
} // namespace

BENCHMARK(chirps_std_sin)->Unit(benchmark::kMicrosecond);
BENCHMARK(chirps_bulk_sine)->Unit(benchmark::kMicrosecond);
BENCHMARK(chirps_fast_bulk_sine)->Unit(benchmark::kMicrosecond);
