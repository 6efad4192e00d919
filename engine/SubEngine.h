// The sub synthesis engine: built once from StaticParameters, then driven per host block with
// update() and process(). Every buffer is sized at construction; nothing on the block path
// allocates, locks or throws.
#pragma once

#include "Arithmetic.h"
#include "BufferView.h"
#include "DynamicParameters.h"
#include "LevelSnapshot.h"
#include "StaticParameters.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zv::corvane::v1
{

struct SubEngineState;

class SubEngine
{
public:
    // No engine when the settings are refused (sample rate, channel layout, analysis limits).
    // Exact arithmetic is the reference that tests hold the fast path to.
    static std::unique_ptr<SubEngine> construct(const StaticParameters& parameters,
                                                Arithmetic arithmetic = Arithmetic::fast);

    ~SubEngine();
    SubEngine(const SubEngine&) = delete;
    SubEngine& operator=(const SubEngine&) = delete;

    bool update(const DynamicParameters& parameters) noexcept;
    // False, touching nothing, when the view's channel count differs from the engine's.
    bool process(BufferView<float> view) noexcept;
    void reset() noexcept;

    std::uint32_t latency() const noexcept;
    const LevelSnapshot& levels() const noexcept;

    // Read-only view of the internals, for tests, tools and benchmarks.
    const SubEngineState& state() const noexcept { return *state_; }

private:
    SubEngine();

    using FrameSet = std::vector<std::vector<double>>;

    bool build_(const StaticParameters& parameters, Arithmetic arithmetic);
    void exchange_(BufferView<float>& view, std::uint64_t count) noexcept;
    // One hop: on entry the input just gathered, on return the output to hand out next.
    void process_frame(FrameSet& frame) noexcept;
    // The frame itself when every sample is finite, otherwise a copy with those that are not as 0.
    const FrameSet& finite_input_(const FrameSet& frame) noexcept;
    bool analyse_channels_(const FrameSet& frame) noexcept;
    bool find_candidates_() noexcept;
    void examine_peak_(std::size_t p, float threshold) noexcept;
    bool prepare_cepstrum_() noexcept;
    bool render_subs_() noexcept;
    bool delay_originals_(const FrameSet& frame) noexcept;
    bool build_low_bands_() noexcept;
    bool saturate_() noexcept;
    bool mix_output_(FrameSet& frame) noexcept;
    void write_levels_() noexcept;
    // Recursive filter states that took in a NaN or an infinity would keep every later sample
    // NaN: they start over instead.
    void recover_from_non_finite_() noexcept;

    std::unique_ptr<SubEngineState> state_;
};

// No audio device runs faster; above it a frame would need huge buffers for nothing.
constexpr std::uint32_t max_sample_rate = 768000;

// The frame-size multiplier of a sample rate: 0 when the rate is refused.
std::uint32_t rate_multiplier(std::uint32_t sample_rate) noexcept;
// Whether an engine can be built at this rate: a multiplier that is a power of two, and at
// most max_sample_rate.
bool supported_sample_rate(std::uint32_t sample_rate) noexcept;

} // namespace zv::corvane::v1
