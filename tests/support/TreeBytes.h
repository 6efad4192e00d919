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

// The state with `count` empty properties of distinct three-character names added first to its
// root, written directly (JUCE itself takes seconds to build such a tree). Whatever follows the
// root's properties (children, a wrapper's trailer) is kept as it is.
inline juce::MemoryBlock withEmptyRootProperties(const juce::MemoryBlock& state, int count)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";
    juce::MemoryInputStream input(state, false);
    const auto type = input.readString();
    const int existing = input.readCompressedInt();

    juce::MemoryBlock block;
    juce::MemoryOutputStream output(block, false);
    output.writeString(type);
    output.writeCompressedInt(existing + count);
    for (int i = 0; i < count; ++i)
    {
        const char name[] = {alphabet[i % 64], alphabet[i / 64 % 64], alphabet[i / 4096 % 64], 0};
        output.writeString(name);
        output.writeCompressedInt(0); // void
    }
    output.writeFromInputStream(input, -1);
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
