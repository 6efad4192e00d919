// Any bytes as a host's state blob or a preset file's content. A tree that is accepted must hold
// only finite parameter values and read back to itself.
#include "core/StateReader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const juce::Identifier type{"Corvane"};
    static const juce::Identifier id{"id"};
    static const juce::Identifier value{"value"};

    const auto tree = zv::xq::StateReader::readTree(data, size, type);
    if (tree.isValid())
    {
        for (const auto& child : tree)
            if (child.hasProperty(id) && child.hasProperty(value) &&
                !std::isfinite(static_cast<float>(child.getProperty(value))))
                std::abort();

        juce::MemoryBlock written;
        {
            juce::MemoryOutputStream output(written, false);
            tree.writeToStream(output);
        }
        const auto again = zv::xq::StateReader::readTree(written.getData(), written.getSize(), type);
        if (!again.isEquivalentTo(tree))
            std::abort();
    }
    (void)zv::xq::StateReader::readLegacyXml(data, size);
    return 0;
}
