// The maker's addresses that the editor links to. The web addresses are settings of the build.
#pragma once

#include "core/IPlugin.h"

#include <juce_core/juce_core.h>

namespace zv::xq
{

class MakerLinks
{
public:
    // The maker's web site.
    static juce::URL getWebsite();
    // The account page where users download a newer version.
    static juce::URL getAccountPage();
    // The user manual in the maker's data folder, as a "file:" address: the plug-in's name in
    // lower case without spaces, then "-manual.pdf".
    static juce::URL getManual(const juce::File& makerDataFolder, const juce::String& pluginName);
    // The manual of this plug-in in the maker's data folder where it is installed.
    static juce::URL getManual(const IPlugin& plugin);
    static juce::String getManualFileName(const juce::String& pluginName);
};

} // namespace zv::xq
