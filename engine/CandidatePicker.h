// Chooses, for each sub, the partial in its band with the strongest cepstral evidence of being a
// low fundamental.
#pragma once

#include "RealFft.h"
#include "SubFrame.h"

#include <array>
#include <complex>
#include <cstdint>
#include <vector>

namespace zv::corvane::v1
{

struct ScoredCandidate
{
    double frequency = 0.0;
    double phase = 0.0;
    double amplitude = 0.0;
    double band_amplitude = 0.0;
    double score = 0.0;
};

struct CandidatePicker
{
    RealBuffer cepstrum_buffer;
    SpectrumBuffer cepstrum_spectrum;
    RealFft cepstrum_fft;
    std::uint32_t sample_rate = 0;
    std::uint32_t cepstrum_bins = 0;
    double bin_width = 0.0;
    // Both follow the engine's dynamic parameters at every update.
    double lowest_frequency = 10.0;
    std::array<double, 3> crossover{36.0, 72.0, 114.0};
    double ramp_width = 5.0;
    std::array<double, 3> decay{1.0, 1.0, 0.1};
    double peak_threshold = static_cast<double>(0.01f);
    // Running sums of the cepstrum's magnitudes, entry n the sum over quefrencies 0 ... n-1, so
    // that each candidate costs one look-up instead of a sum of up to B - 1 terms per sub. Sized
    // to B, like `cepstrum_spectrum`, at construction; rewritten by `choose`.
    std::vector<double> cepstral_sum;

    // False, leaving `out` untouched, for a sub other than 0, 1 or 2.
    bool score(ScoredCandidate& out, const Candidate& candidate, int sub) const noexcept;

    // For each sub, the best-scoring entry of `candidates`: only a strictly greater positive score
    // replaces the one held, so ties go to the earliest candidate and a NaN never wins; all zeros
    // when nothing qualifies. The scores are those of `score`, bit for bit. False, with every
    // entry zeroed, when `cepstrum_spectrum` is empty or `cepstral_sum` is not as long.
    bool choose(std::array<ScoredCandidate, 3>& chosen,
                const std::vector<Candidate>& candidates) noexcept;

private:
    std::uint32_t quefrency_count_(double frequency) const noexcept;
    double quefrency_magnitude_(std::uint32_t q) const noexcept;
    void score_(ScoredCandidate& out, const Candidate& candidate, int sub,
                double sum) const noexcept;
};

} // namespace zv::corvane::v1
