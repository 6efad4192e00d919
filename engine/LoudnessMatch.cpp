/*
 * Turns a partial's amplitude into the amplitude a sub needs to match its loudness one octave
 * lower. The chain is amplitude to dB, dB to phon at the partial's frequency, then phon back to dB
 * at half that frequency. The result is weighted by frequency, blended by amount, capped by the
 * frame RMS and passed through the sub's dynamics law. glide then smooths it across frames with
 * per-sub state, which reset clears. Until set_dynamics runs, a sub's law has mix 0 and passes the
 * amplitude through unchanged.
 */
#include "LoudnessMatch.h"

#include "Iso226Table.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zv::corvane::v1
{
namespace
{
// The values of B_f that give 0 and 105 phon.
constexpr double lowest_loudness_term = 0.0044668359215096305;
constexpr double highest_loudness_term = 1.8836490894898006;

bool valid_sub(int sub) noexcept
{
    return sub >= 0 && sub <= 2;
}
} // namespace

double LoudnessMatch::weight(double f) const noexcept
{
    // Example with the defaults: 210 Hz is halfway from 120 to 300 Hz, so the weight is 1 + 0.5 *
    // (0.04 - 1) = 0.52.
    if (f <= weight_start_frequency)
        return weight_start_gain;
    if (f <= weight_end_frequency)
        return weight_start_gain + (f - weight_start_frequency) *
                                       (weight_end_gain - weight_start_gain) /
                                       (weight_end_frequency - weight_start_frequency);
    return weight_end_gain;
}

double LoudnessMatch::loudness_level(double level, double frequency) noexcept
{
    const Iso226Row row = iso226_lookup(frequency);
    const double bf = std::pow(0.4 * std::pow(10.0, (level + row.Lu) / 10.0 - 9.0), row.af) -
                      std::pow(0.4 * std::pow(10.0, (row.Lu + row.Tf) / 10.0 - 9.0), row.af) +
                      0.005135;
    // Clamping B_f before log10 keeps the logarithm's argument positive and bounds the result to 0
    // ... 105 phon.
    if (bf <= lowest_loudness_term)
        return 0.0;
    if (bf >= highest_loudness_term)
        return 105.0;
    return 40.0 * std::log10(bf) + 94.0;
}

double LoudnessMatch::pressure_level(double phon, double frequency) noexcept
{
    const Iso226Row row = iso226_lookup(frequency);
    // Clamping the exponent rather than phon gives the same bounds as loudness_level.
    double e = 0.025 * phon;
    if (phon > 105.0)
        e = 2.625;
    else if (phon < 0.0)
        e = 0.0;
    const double af = 0.00447 * (std::pow(10.0, e) - 1.15) +
                      std::pow(0.4 * std::pow(10.0, (row.Tf + row.Lu) / 10.0 - 9.0), row.af);
    return (10.0 / row.af) * std::log10(af) - row.Lu + 94.0;
}

double LoudnessMatch::match(int sub, double a, double f, double rms) const noexcept
{
    if (!valid_sub(sub))
        return 0.0;

    const double w = weight(f);
    const double level =
        a > 0.0 ? 20.0 * std::log10(a) + 105.0 : -std::numeric_limits<double>::infinity();
    const double phon = loudness_level(level, f);
    // The pressure level is taken at half the frequency and turned back into an amplitude against
    // the same 105 dB reference.
    const double v = std::pow(10.0, (pressure_level(phon, f / 2.0) - 105.0) / 20.0);
    // fmin: a NaN frame RMS (non-finite input) must not turn a missing partial into a NaN level.
    const double q = std::fmin(v / a, 10.0);
    // amount blends the plain amplitude (0) with the fully matched one (1). For q = 3 and amount
    // 0.7 the factor is 2 * 0.7 + 1 = 2.4. fmin(rms, a) keeps the partial at or below the frame
    // RMS.
    const double m = std::fmin(rms, a) * w * ((q - 1.0) * amount + 1.0);
    return dynamics[static_cast<std::size_t>(sub)].apply(m);
}

double LoudnessMatch::glide(int sub, double m) noexcept
{
    if (!valid_sub(sub))
        return 0.0;
    const auto s = static_cast<std::size_t>(sub);
    const double b = body[s];
    double out = m;
    // Example, positive body 0.5: previous output 0.8 and m 0.4 give 0.4 + 0.5 * 0.4 = 0.6.
    // Negative body -0.25: previous match 0.8 gives 0.4 - 0.5 * 0.4 = 0.2, floored at 0.04. A
    // rising match passes unchanged.
    if (b >= 0.0 && previous_output[s] > m)
        out = m + b * (previous_output[s] - m);
    else if (b < 0.0 && previous_match[s] > m)
        out = std::max(0.1 * m, m + 2.0 * b * (previous_match[s] - m));
    previous_match[s] = m;
    previous_output[s] = out;
    return out;
}

void LoudnessMatch::reset() noexcept
{
    previous_match.fill(0.0);
    previous_output.fill(0.0);
}

bool LoudnessMatch::set_dynamics(int sub, double mix, double floor, double ceiling,
                                 double ratio) noexcept
{
    if (!valid_sub(sub))
        return false;
    // a sits at the mix fraction from floor to ceiling. The law gets ceiling ratio * a² and knee
    // (ratio - 1) * a², so at m = knee the soft term is half the ceiling. Example: floor 0,
    // ceiling 1, mix 0.5 and ratio 2 give a = 0.5, ceiling 0.5 and knee 0.25.
    const double a = (ceiling - floor) * mix + floor;
    DynamicsLaw& law = dynamics[static_cast<std::size_t>(sub)];
    law.mix = mix;
    law.ceiling = ratio * (a * a);
    law.knee = ratio * (a * a) - a * a;
    return true;
}

} // namespace zv::corvane::v1
