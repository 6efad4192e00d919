// Host-side channel buffers for driving an engine in tests and benchmarks.
#pragma once

#include "engine/BufferView.h"
#include "engine/SubEngine.h"

#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

namespace zv::test
{

// Channels are stored separately, and each has the same length given at construction.
struct HostBlock
{
    std::vector<std::vector<float>> channels;

    HostBlock(std::size_t numChannels, std::size_t numSamples, float value = 0.0f)
        : channels(numChannels, std::vector<float>(numSamples, value))
    {
    }

    // The length of the first channel stands for all of them; with no channels it is 0.
    std::size_t size() const { return channels.empty() ? 0 : channels[0].size(); }

    // start must not exceed size(). The count is clipped to what remains: with 1000 samples, start
    // 768 and count 256 give 232. The default count takes everything from start to the end.
    corvane::v1::BufferView<float> view(std::size_t start = 0, std::size_t count = SIZE_MAX)
    {
        corvane::v1::BufferView<float> v;
        v.num_channels = static_cast<std::uint32_t>(channels.size());
        v.num_samples = std::min(count, size() - start);
        for (std::size_t c = 0; c < channels.size(); ++c)
            v.channel_data[c] = channels[c].data() + start;
        return v;
    }

    // Runs the whole block through the engine in host blocks of `blockSize`.
    bool process(corvane::v1::SubEngine& engine, std::size_t blockSize)
    {
        // The last block can be shorter than blockSize, and blockSize must be nonzero. The loop
        // stops at the first block the engine rejects and returns false.
        for (std::size_t start = 0; start < size(); start += blockSize)
            if (!engine.process(view(start, blockSize)))
                return false;
        return true;
    }
};

inline std::unique_ptr<corvane::v1::SubEngine> makeEngine(int sampleRate, int numChannels,
                                                          bool hasLfe = false, int lfeChannel = 0)
{
    corvane::v1::StaticParameters p;
    p.sample_rate = sampleRate;
    p.num_channels = numChannels;
    p.has_lfe = hasLfe;
    p.lfe_channel = lfeChannel;
    // The result is returned as construct gives it, null included, which makeTransparentEngine
    // checks for.
    return corvane::v1::SubEngine::construct(p);
}

// Every added signal silent and every gain at 0 dB: the output is the input, delayed.
inline corvane::v1::DynamicParameters transparentParameters()
{
    // Fields not set below keep their default values.
    corvane::v1::DynamicParameters d;
    const float silent = -std::numeric_limits<float>::infinity();
    d.sub_gain_db = {silent, silent, silent};
    d.sat_gain_db = silent;
    return d;
}

inline std::unique_ptr<corvane::v1::SubEngine> makeTransparentEngine(int sampleRate, int numChannels,
                                                                     bool hasLfe = false, int lfeChannel = 0)
{
    auto engine = makeEngine(sampleRate, numChannels, hasLfe, lfeChannel);
    // A null engine is passed on without being updated or reset.
    if (engine != nullptr)
    {
        // The transparent parameters are set before the reset, so processing starts from them.
        engine->update(transparentParameters());
        engine->reset();
    }
    return engine;
}

} // namespace zv::test
