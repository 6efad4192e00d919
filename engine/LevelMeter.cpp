/*
 * Keeps a peak measure and an RMS measure and, for each, the level a meter should show. The peak
 * is held for four seconds and the RMS not at all. prepare must succeed first; until then process
 * returns false and reset does nothing, since no measure exists. Each process call feeds the same
 * mono block to both measures, then advances each hold timer by the block's duration in seconds.
 */
#include "LevelMeter.h"

#include "engine/measure/Peak.h"
#include "engine/measure/RMS.h"

#include <limits>

namespace zv::corvane::v1
{
namespace
{
// Prepares the measure for one channel. On failure the part keeps its measure, and its held level
// stays at minus infinity.
bool prepare_part(LevelMeter::Part& part, std::unique_ptr<zv::audio::measure::Interface<double>> measure,
                  double hold_time, std::uint32_t sample_rate)
{
    part.measure = std::move(measure);
    part.hold_time = hold_time;
    part.elapsed = hold_time;
    part.held_level = -std::numeric_limits<double>::infinity();
    part.sample_rate = sample_rate;
    if (!part.measure->prepare(sample_rate, 1))
        return false;
    part.measure->reset();
    // The held level starts at the measure's floor, and elapsed starts at the hold time, so the
    // very first reading replaces it.
    part.held_level = part.measure->floor_level();
    part.elapsed = part.hold_time;
    return true;
}

void reset_part(LevelMeter::Part& part) noexcept
{
    // Null until prepare has run.
    if (part.measure == nullptr)
        return;
    part.measure->reset();
    part.held_level = part.measure->floor_level();
    part.elapsed = part.hold_time;
}
} // namespace

bool LevelMeter::prepare(std::uint32_t sample_rate, Arithmetic arithmetic)
{
    // The peak part is prepared first; if that fails, the RMS part is left untouched.
    if (!prepare_part(peak_, std::make_unique<zv::audio::measure::Peak<double>>(), 4.0, sample_rate))
        return false;
    return prepare_part(rms_, std::make_unique<zv::audio::measure::RMS<double>>(arithmetic == Arithmetic::fast), 0.0, sample_rate);
}

bool LevelMeter::process_part_(Part& part, const BufferView<double>& view, double duration) noexcept
{
    if (part.measure == nullptr || !part.measure->process(view))
        return false;
    const double v = part.measure->level();
    // Example: with a 4 s hold and 480-sample blocks at 48 kHz (0.01 s each), a lower reading is
    // ignored until elapsed plus 0.01 reaches 4, then it replaces the held level. With a hold of 0
    // every reading is taken.
    if (v > part.held_level || part.elapsed + duration >= part.hold_time)
    {
        part.held_level = v;
        part.elapsed = 0.0;
    }
    part.elapsed += duration;
    return true;
}

bool LevelMeter::process(const std::vector<double>& samples) noexcept
{
    BufferView<double> view;
    view.num_channels = 1;
    view.num_samples = samples.size();
    view.channel_data[0] = const_cast<double*>(samples.data());
    const double duration = static_cast<double>(samples.size()) / peak_.sample_rate;
    if (!process_part_(peak_, view, duration))
        return false;
    // The RMS part is processed only if the peak part succeeded.
    return process_part_(rms_, view, static_cast<double>(samples.size()) / rms_.sample_rate);
}

void LevelMeter::reset() noexcept
{
    reset_part(rms_);
    reset_part(peak_);
}

} // namespace zv::corvane::v1
