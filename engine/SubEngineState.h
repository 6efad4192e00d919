// Everything a SubEngine owns, in one record sized at construction.
#pragma once

#include "Arithmetic.h"
#include "CandidatePicker.h"
#include "ChannelState.h"
#include "ContiguousChirp.h"
#include "LevelMeter.h"
#include "LevelSnapshot.h"
#include "LoudnessMatch.h"
#include "LowBandFilter.h"
#include "Ramp.h"
#include "RealFft.h"
#include "SaturationFilter.h"
#include "Saturator.h"
#include "SubFrame.h"

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zv::corvane::v1
{

struct SubEngineState
{
    using FrameSet = std::vector<std::vector<double>>;

    // Framing: one set is filled with input while the other is read out as output.
    FrameSet frame_set_a;
    FrameSet frame_set_b;
    // The input hop with every non-finite sample as silence: what the analysis and the processed
    // paths take when the input holds one, so that it costs no more than its own sample.
    FrameSet finite_input;
    std::size_t hop = 0;
    FrameSet* output_set = nullptr;
    FrameSet* input_set = nullptr;
    std::size_t frame_position = 0;
    std::int32_t set_flag = 0;
    std::uint32_t input_channels = 0;
    std::uint32_t output_channels = 0;

    // Sub settings wait three frames here, as long as the original signal is delayed.
    std::vector<std::array<SubFrame, 3>> history_ring;
    std::uint32_t ring_index = 0;

    RealBuffer analysis_buffer;
    std::vector<ChannelState> channel_states;
    RealFft analysis_fft;
    std::vector<std::complex<double>> mixed_spectrum;
    std::array<std::vector<double>, 3> rendered_sub;
    LevelSnapshot levels;
    std::vector<Candidate> candidates;

    std::size_t fft_size = 0;
    std::size_t hop_size = 0;
    std::uint64_t sample_rate = 0;
    std::size_t num_bins = 0;
    double bin_width = 0.0;
    std::uint32_t peak_bins = 0;
    std::uint32_t overlap_factor = 0;

    std::vector<double> phase_advance;
    std::vector<double> bin_frequency;
    std::vector<std::complex<double>> previous_spectrum;
    std::vector<double> magnitude;
    // arg of this frame's and of the previous frame's mixed bins (the searched ones): each bin's
    // phase is taken once and serves two frames.
    std::vector<double> bin_phase;
    std::vector<double> previous_phase;
    double peak_prominence = 1.0;

    CandidatePicker picker;
    LoudnessMatch loudness;
    std::array<ContiguousChirp<double>, 3> chirps;
    LowBandFilter low_band_filter;
    Saturator saturator;
    SaturationFilter saturation_filter;
    BufferView<double> saturation_view;

    // Gains and enables, targets set by update, advanced once per frame.
    Ramp output_gain;
    Ramp original_gain;
    Ramp lfe_gain;
    Ramp sat_gain;
    std::array<double, 3> sub_gain{};
    Ramp sat_drive_ramp;
    std::array<Ramp, 3> sub_drive_ramp{};
    std::array<double, 3> attack{};
    double sample_period = 0.0;
    std::size_t three_hops = 0;
    Ramp dry_enable;
    Ramp lfe_enable;
    Ramp sat_enable;
    std::array<Ramp, 3> sub_enable{};

    // current := target for every gain, drive and enable above: once per frame, and at reset.
    void advance_mix_ramps() noexcept
    {
        for (Ramp* r : {&output_gain, &original_gain, &lfe_gain, &sat_gain, &sat_drive_ramp, &dry_enable,
                        &lfe_enable, &sat_enable})
            r->advance();
        for (auto& r : sub_drive_ramp)
            r.advance();
        for (auto& r : sub_enable)
            r.advance();
    }

    std::array<LevelMeter, 3> sub_meter;

    // Silence gate: 0 idle, 1 active.
    std::int32_t silence_state = 0;
    std::uint64_t zero_run = 0;
    std::uint64_t silence_limit = 0;

    bool has_lfe = false;
    // The LFE channel's index, or the channel count (no channel) when there is none.
    std::uint32_t lfe_channel = 0;

    std::array<Ramp, max_channels> channel_weight_ramp{};

    // The analysis and synthesis window sin(pi (i + 0.5) / N): it depends on the size only.
    std::vector<double> window;
    // This frame's RMS and each sub's chosen partial, passed from stage to stage.
    double frame_rms = 0.0;
    std::array<ScoredCandidate, 3> chosen{};
    // Frames left in which the overlap-add accumulators are checked for NaN: only after a hop of
    // input that was not finite can they hold any.
    std::uint32_t recovery_frames = 0;
    Arithmetic arithmetic = Arithmetic::fast;
};

} // namespace zv::corvane::v1
