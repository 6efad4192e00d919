#include "CandidatePicker.h"

#include "VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zv::corvane::v1
{

std::uint32_t CandidatePicker::quefrency_count_(double f) const noexcept
{
    const std::size_t bins = cepstrum_spectrum.size();
    if (bins == 0)
        return 0;
    const auto last = static_cast<std::uint32_t>(bins - 1);

    // The period, in samples, of a frequency half a bin below f. A period that is not a finite
    // non-negative number below 2^32 counts as longer than every quefrency held; a NaN frequency
    // sums nothing.
    const double period = std::round(static_cast<double>(sample_rate) / (f - 0.5 * bin_width));
    if (std::isnan(period))
        return 0;
    if (period >= 0.0 && period < 4294967296.0)
        return std::min(static_cast<std::uint32_t>(period), last);
    return last;
}

void CandidatePicker::score_(ScoredCandidate& out, const Candidate& candidate, int sub,
                             double sum) const noexcept
{
    const double f = candidate.frequency;
    const double a = candidate.amplitude;
    const double w = ramp_width;
    const auto s = static_cast<std::size_t>(sub);

    const double r0 = sub == 0 ? 2.0 * lowest_frequency : 2.0 * crossover[s - 1] - w;
    const double r1 = sub == 0 ? r0 + w : 2.0 * crossover[s - 1] + w;
    const double u0 = 2.0 * crossover[s] - w;
    const double u1 = 2.0 * crossover[s] + w;

    // The rising ramp is tested first, so it wins where the two ramps overlap.
    double g = 0.0;
    if (f <= r0)
        g = 0.0;
    else if (f <= r1)
        g = (f - r0) / (r1 - r0);
    else if (f <= u0)
        g = 1.0;
    else if (f > u1)
        g = 0.0;
    else
        g = 1.0 - (f - u0) / (u1 - u0);

    double t = decay[s];
    if (f <= r1)
        t = 1.0;
    else if (f <= u1)
        t = 1.0 + (decay[s] - 1.0) * (f - r1) / (u1 - r1);

    out.frequency = f;
    out.phase = candidate.phase;
    out.amplitude = a;
    out.band_amplitude = g * a;
    out.score = g * t * a * std::fabs(sum);
}

double CandidatePicker::quefrency_magnitude_(std::uint32_t q) const noexcept
{
    // The cepstrum's values are log magnitudes, far from overflow: the plain square root of the
    // squares is the hypotenuse here, without the C library's slow careful path.
    const double re = cepstrum_spectrum[q].real();
    const double im = cepstrum_spectrum[q].imag();
    return std::sqrt(re * re + im * im);
}

bool CandidatePicker::score(ScoredCandidate& out, const Candidate& candidate,
                            int sub) const noexcept
{
    if (sub < 0 || sub > 2)
        return false;
    const std::uint32_t n = quefrency_count_(candidate.frequency);
    double sum = 0.0;
    for (std::uint32_t q = 0; q < n; ++q)
        sum += quefrency_magnitude_(q);
    score_(out, candidate, sub, sum);
    return true;
}

bool CandidatePicker::choose(std::array<ScoredCandidate, 3>& chosen,
                             const std::vector<Candidate>& candidates) noexcept
{
    chosen.fill(ScoredCandidate{});
    if (cepstrum_spectrum.empty() || cepstral_sum.size() != cepstrum_spectrum.size())
        return false;

    // Exact: accumulated in the same order as `score` sums, so every prefix is the very same
    // double.
    std::uint32_t needed = 0;
    for (const Candidate& candidate : candidates)
        needed = std::max(needed, quefrency_count_(candidate.frequency));
    VectorMath::running_magnitudes(reinterpret_cast<const double*>(cepstrum_spectrum.data()), cepstral_sum.data(),
                                   needed, arithmetic);

    for (int sub = 0; sub < 3; ++sub)
    {
        auto& best = chosen[static_cast<std::size_t>(sub)];
        ScoredCandidate scored;
        for (const Candidate& candidate : candidates)
        {
            score_(scored, candidate, sub, cepstral_sum[quefrency_count_(candidate.frequency)]);
            if (scored.score > best.score)
                best = scored;
        }
    }
    return true;
}

} // namespace zv::corvane::v1
