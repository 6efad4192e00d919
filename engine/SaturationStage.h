// The saturation path's per-sample work for every channel: input gain, envelope, curve, make-up
// gain and the four-stage filter chain, run for several channels at once in the lanes of one vector
// (two; up to eight from three channels on, where the processor has the unit).
#pragma once

#include "BufferView.h"
#include "SaturationFilter.h"
#include "Saturator.h"

#include <cstdint>

namespace zv::corvane::v1
{

struct SaturationStage
{
    // Processes the view in place; the caller has checked that it matches the saturator's channel
    // and sample counts and the chain's states. Advances the saturator's two gain ramps and the
    // chain's stage-1 low-pass. `idle_channel` (an index past the view for none) holds zeros
    // that stay zeros and whose result nobody reads, as the LFE channel's: it may be skipped.
    static void run(Saturator& saturator, SaturationFilter& chain, const BufferView<double>& view,
                    std::uint32_t idle_channel) noexcept;
};

} // namespace zv::corvane::v1
