/*
 * Asks POSIX realpath for the canonical path and frees its buffer through unique_ptr. Returns an
 * empty string when realpath fails.
 */
#include "core/ResolvedPath.h"

#include <cstdlib>
#include <memory>

namespace zv::xq
{

juce::String resolvedPath(const juce::File& file)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(file.getFullPathName().toRawUTF8(), nullptr), &std::free);
    return resolved != nullptr ? juce::String::fromUTF8(resolved.get()) : juce::String();
}

} // namespace zv::xq
