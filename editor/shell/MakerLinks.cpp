/*
 * Builds the editor's links to the maker: the web site and account page come from two addresses
 * the build must define, or compilation stops here, and the manual is a local PDF whose name is
 * derived from the plug-in's name inside the maker's data folder.
 */
#include "editor/shell/MakerLinks.h"

#if !defined(CORVANE_WEBSITE_URL) || !defined(CORVANE_ACCOUNT_URL)
#error "CORVANE_WEBSITE_URL and CORVANE_ACCOUNT_URL must be defined by the build"
#endif

namespace zv::xq
{

juce::URL MakerLinks::getWebsite()
{
    return juce::URL(CORVANE_WEBSITE_URL);
}

juce::URL MakerLinks::getAccountPage()
{
    return juce::URL(CORVANE_ACCOUNT_URL);
}

juce::String MakerLinks::getManualFileName(const juce::String& pluginName)
{
    // Only spaces are removed, after lower-casing: "My Synth" gives "mysynth-manual.pdf".
    return pluginName.toLowerCase().removeCharacters(" ") + "-manual.pdf";
}

juce::URL MakerLinks::getManual(const juce::File& makerDataFolder, const juce::String& pluginName)
{
    return juce::URL(makerDataFolder.getChildFile(getManualFileName(pluginName)));
}

juce::URL MakerLinks::getManual(const IPlugin& plugin)
{
    return getManual(plugin.getMakerDataFolder(), plugin.getName());
}

} // namespace zv::xq
