// What a folder holds, for comparing before and after.
#pragma once

#include <juce_core/juce_core.h>

namespace zv::test
{

// Every file below the folder, hidden ones included, as sorted relative paths.
inline juce::StringArray filesIn(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, true, "*"))
        names.add(file.getRelativePathFrom(folder));
    names.sort(false);
    return names;
}

} // namespace zv::test
