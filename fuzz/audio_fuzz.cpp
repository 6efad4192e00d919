// Any bytes as an audio file given to the renderer: opened and read block by block as it reads
// them. An integer format never yields a sample outside [-1, 1]. Ogg pages get their checksums
// mended first, so that mutated headers (a chained stream's links among them) reach the reader.
#include "render/AudioFileInput.h"
#include "tests/support/OggPages.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0)
        zv::test::rewriteOggPages(bytes);

    std::string error;
    auto input = zv::corvane::tools::AudioFileInput::open(
        std::make_unique<juce::MemoryInputStream>(bytes.data(), bytes.size(), false), "fuzz input", error);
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
