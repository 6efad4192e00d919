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

// A legacy host blob: "VC2!", the text's length, then the text (XML, or anything).
inline juce::MemoryBlock legacyXmlBlob(const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream output(block, false);
    output.writeInt(0x21324356);
    output.writeInt(static_cast<int>(text.getNumBytesAsUTF8()));
    output << text;
    output.flush();
    return block;
}

} // namespace zv::test
