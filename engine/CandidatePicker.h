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
    std::vector<double> cepstrum_buffer;
    std::vector<std::complex<double>> cepstrum_spectrum;
    RealFft cepstrum_fft;
    std::uint32_t sample_rate = 0;
    std::uint32_t cepstrum_bins = 0;
    double bin_width = 0.0;
    double lowest_frequency = 10.0;
    std::array<double, 3> crossover{36.0, 72.0, 144.0};
    double ramp_width = 5.0;
    std::array<double, 3> decay{1.0, 1.0, 0.1};
    double peak_threshold = static_cast<double>(0.01f);

    // False, leaving `out` untouched, for a sub other than 0, 1 or 2.
    bool score(ScoredCandidate& out, const Candidate& candidate, int sub) const noexcept;
};

} // namespace zv::corvane::v1
