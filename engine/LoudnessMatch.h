// Gives each sub the amplitude at which it sounds as loud, one octave down, as the partial it
// follows, then tempers and shapes that amplitude per sub.
#pragma once

#include <array>

namespace zv::corvane::v1
{

// A soft ceiling on a sub's matched amplitude, blended with the plain amplitude by `mix`.
struct DynamicsLaw
{
    double mix = 0.0;
    double ceiling = 0.0;
    double knee = 0.0;

    // 0 stays 0, which also keeps a knee of 0 from dividing 0 by 0.
    double apply(double m) const noexcept
    {
        if (m == 0.0)
            return 0.0;
        return mix * ceiling * m / (m + knee) + (1.0 - mix) * m;
    }
};

struct LoudnessMatch
{
    double weight_start_frequency = 120.0;
    double weight_end_frequency = 300.0;
    double weight_start_gain = 1.0;
    double weight_end_gain = static_cast<double>(0.04f);
    std::array<double, 3> previous_match{};
    std::array<double, 3> previous_output{};
    double amount = static_cast<double>(0.7f);
    std::array<double, 3> body{};
    std::array<DynamicsLaw, 3> dynamics{};

    // The amplitude that sub `sub` (0, 1 or 2) is given for a partial of `amplitude` at
    // `frequency` Hz in a frame of RMS `rms`. Keeps no state; 0 for any other sub.
    double match(int sub, double amplitude, double frequency, double rms) const noexcept;

    // The body glide of sub `sub` applied to this frame's match `m`: a positive body holds a
    // falling level back, a negative one lets it fall faster, down to a tenth of the match.
    // Remembers `m` and the result for the next frame. 0, changing nothing, for any other sub.
    double glide(int sub, double m) noexcept;

    // Forgets the previous frames.
    void reset() noexcept;

    // The law of sub `sub` from its dynamics settings; false, changing nothing, for another sub.
    bool set_dynamics(int sub, double mix, double floor, double ceiling, double ratio) noexcept;

    // The frequency weight: the start gain up to the start frequency, the end gain from the end
    // frequency on, linear between.
    double weight(double frequency) const noexcept;

    // Loudness level in phon of a tone of `level` dB SPL, held to 0 ... 105 phon.
    static double loudness_level(double level, double frequency) noexcept;

    // Sound pressure level in dB of a tone of `phon` loudness level; above 105 phon counts as 105,
    // below 0 as 0.
    static double pressure_level(double phon, double frequency) noexcept;
};

} // namespace zv::corvane::v1
