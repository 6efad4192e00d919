// Reads a stored state (host blob or preset file) as outside input: only a bounded, well-formed
// value tree of the expected root type is accepted, and nothing is half-read.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <memory>

namespace zv::xq
{

class StateReader
{
public:
    // A state is a few KiB; these bounds keep a crafted one from exhausting memory or the stack
    // (JUCE's tree and XML readers recurse once per nesting level, without limit).
    static constexpr std::size_t maxStateBytes = 1024 * 1024;
    static constexpr int maxNestingDepth = 32; // trees, arrays inside values, XML elements
    // JUCE adds a property (an XML attribute) and each new name by linear insertion, so many of
    // them make reading quadratic: 170 000 empty properties, under 1 MiB, took 15 to 20 s. The
    // plug-in writes at most 15 properties to a node and 50 nodes (XML elements count as nodes).
    static constexpr int maxPropertiesPerNode = 64;
    static constexpr int maxNodes = 512;

    // The tree in JUCE's binary value-tree format, or an invalid tree unless the data is exactly
    // one tree (no byte missing, none left over) of rootType, within the bounds, with valid
    // UTF-8 text, known value types and finite numbers. A "value" beside an "id" in a child of
    // the root (a parameter's) must be a number finite as a float, or text that is exactly such a
    // number in decimals.
    static juce::ValueTree readTree(const void* data, std::size_t numBytes,
                                    const juce::Identifier& rootType);
    // The same from a file, which must be a regular file (links to one are followed).
    static juce::ValueTree readTree(const juce::File& file, const juce::Identifier& rootType);

    // The document of a legacy "VC2!" XML blob (magic, 32-bit text length, UTF-8 text), or null
    // when the data is no such blob or its text is not well-formed, bounded XML. The text is
    // checked before JUCE's parser sees it: no document type declarations, only the predefined
    // entities and character references.
    static std::unique_ptr<juce::XmlElement> readLegacyXml(const void* data, std::size_t numBytes);

    StateReader() = delete;
};

} // namespace zv::xq
