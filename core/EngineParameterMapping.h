// Turns the 48 plain parameter values into the engine's per-block record. Called on the audio
// thread before every block: no allocation, no lock, no throw.
#pragma once

#include "core/ParameterTable.h"
#include "engine/DynamicParameters.h"

namespace zv::xq::corvane::v1
{

// `plain` holds values within each parameter's range, as the plug-in stores them. Only the first
// `totalOutputChannels` channel weights (at most 16) come from the parameters; the rest stay 1.
// Bypass silences the subs and the saturation and opens the original signal at 0 dB, but the
// record otherwise stays as filled, make-up gain included, so the engine runs on unchanged.
zv::corvane::v1::DynamicParameters
makeDynamicParameters(const ParameterValues& plain, int totalOutputChannels, bool bypass) noexcept;

} // namespace zv::xq::corvane::v1
