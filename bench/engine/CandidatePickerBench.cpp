// Choosing the three subs' partials from a frame's candidates at 48 kHz: the choice with running
// cepstral sums against scoring every candidate for every sub on its own.
#include "engine/CandidatePicker.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
using namespace zv::corvane::v1;

void prepare(CandidatePicker& picker)
{
    picker.sample_rate = 48000;
    picker.bin_width = 48000.0 / 4096.0;
    picker.crossover = {36.0, 72.0, 114.0};
    picker.cepstrum_spectrum.resize(2049);
    picker.cepstral_sum.assign(2049, 0.0);
    for (std::size_t q = 0; q < picker.cepstrum_spectrum.size(); ++q)
        picker.cepstrum_spectrum[q] = {0.1 * std::sin(0.3 * double(q)),
                                       0.1 * std::cos(0.7 * double(q))};
}

// Harmonics 1 to 12 of 21 Hz: low partials, so long cepstral sums.
std::vector<Candidate> make_candidates()
{
    std::vector<Candidate> candidates;
    for (int h = 1; h <= 12; ++h)
        candidates.push_back({21.0 * h, 0.1 * h, 0.5 / h});
    return candidates;
}

void choice_running_sums(benchmark::State& state)
{
    CandidatePicker picker;
    prepare(picker);
    const auto candidates = make_candidates();
    std::array<ScoredCandidate, 3> chosen;
    for (auto _ : state)
    {
        picker.choose(chosen, candidates);
        benchmark::DoNotOptimize(chosen.data());
    }
}

void choice_scoring_each(benchmark::State& state)
{
    CandidatePicker picker;
    prepare(picker);
    const auto candidates = make_candidates();
    std::array<ScoredCandidate, 3> chosen;
    for (auto _ : state)
    {
        for (int sub = 0; sub < 3; ++sub)
        {
            ScoredCandidate best;
            ScoredCandidate out;
            for (const auto& c : candidates)
                if (picker.score(out, c, sub) && out.score > best.score)
                    best = out;
            chosen[static_cast<std::size_t>(sub)] = best;
        }
        benchmark::DoNotOptimize(chosen.data());
    }
}
} // namespace

BENCHMARK(choice_scoring_each)->Unit(benchmark::kMicrosecond);
BENCHMARK(choice_running_sums)->Unit(benchmark::kMicrosecond);
