// Where a path really leads: every link, "." and ".." resolved by the file system. JUCE's own
// clean-up of a path leaves a trailing ".." alone and knows nothing of links.
#pragma once

#include <juce_core/juce_core.h>

namespace zv::xq
{

// The resolved path, or empty when the file does not exist or cannot be reached.
juce::String resolvedPath(const juce::File& file);

} // namespace zv::xq
