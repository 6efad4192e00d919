// Any bytes as an audio file given to the renderer: opened and read block by block as it reads
// them. An integer format never yields a sample outside [-1, 1].
#include "render/AudioFileInput.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string error;
    auto input = zv::corvane::tools::AudioFileInput::open(
        std::make_unique<juce::MemoryInputStream>(data, size, false), "fuzz input", error);
    if (input == nullptr)
        return 0;

    // Enough to reach the end of every small file, and to keep thousands of runs a second.
    constexpr int blockSize = 4096;
    constexpr std::int64_t maxSamples = 1 << 16;
    const bool integers = !input->usesFloatingPointData();
    juce::AudioBuffer<float> block(input->numChannels(), blockSize);
    const auto length = std::min(input->lengthInSamples(), maxSamples);
    for (std::int64_t done = 0; done < length;)
    {
        const auto count = static_cast<int>(std::min<std::int64_t>(blockSize, length - done));
        if (!input->read(block, count, error))
            break;
        for (int c = 0; integers && c < block.getNumChannels(); ++c)
            for (int i = 0; i < count; ++i)
                if (!(std::abs(block.getSample(c, i)) <= 1.0f))
                    std::abort();
        done += count;
    }
    return 0;
}
