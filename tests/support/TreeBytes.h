// A state tree as the bytes of JUCE's binary value-tree format: what a host blob or a preset
// file holds.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace zv::test
{

inline juce::MemoryBlock bytesOf(const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream output(block, false);
    tree.writeToStream(output);
    output.flush();
    return block;
}

} // namespace zv::test
