#include "tools/presets/Lv2PresetWriter.h"

#include "core/CorvaneProcessor.h"

#include <cstring>

namespace zv::xq::corvane::v1
{
namespace
{
// Where the links of an earlier run begin: the build runs this over its own output.
constexpr const char* linksMarker = "# The factory presets, described in presets.ttl\n";
constexpr const char* presetsFileName = "presets.ttl";

constexpr const char* prefixes = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                 "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                 "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                 "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n";

// A preset name as the last part of a URI: letters, digits, "-", "_", "." and "/" as they are,
// every other byte of its UTF-8 as "-". Hosts take such a URI as it is: jalv's console, for one,
// reads no other character of a preset's URI.
juce::String uriPathOf(const juce::String& name)
{
    juce::String path;
    for (const auto* byte = name.toRawUTF8(); *byte != 0; ++byte)
    {
        const auto c = static_cast<unsigned char>(*byte);
        const bool kept = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                          (c >= 'a' && c <= 'z') || std::strchr("-_./", c) != nullptr;
        path << (kept ? static_cast<char>(c) : '-');
    }
    return path;
}

// A Turtle string literal's content.
juce::String turtleString(const juce::String& text)
{
    juce::String escaped;
    for (const auto c : text)
    {
        if (c == '\\' || c == '"')
            escaped << "\\" << juce::String::charToString(c);
        else if (c < 0x20 || c == 0x7f)
            escaped << "\\u" << juce::String::toHexString(static_cast<int>(c)).paddedLeft('0', 4);
        else
            escaped << juce::String::charToString(c);
    }
    return escaped;
}
} // namespace

Lv2PresetWriter::Lv2PresetWriter(const juce::String& pluginUri_) : pluginUri(pluginUri_)
{
}

bool Lv2PresetWriter::add(const juce::File& presetFile, const juce::File& factoryFolder,
                          juce::String& error)
{
    auto name = presetFile.getRelativePathFrom(factoryFolder);
    name = name.dropLastCharacters(presetFile.getFileExtension().length());
    // What the plug-in's header bar shows for the preset once it is current.
    const auto label = name.fromLastOccurrenceOf("/", false, false);
    const auto uri = pluginUri + ":factory/" + uriPathOf(name);
    for (const auto& preset : presets)
        if (preset.label == label || preset.uri == uri)
        {
            error = "two factory presets would both be \"" + label + "\" (" + uri + ")";
            return false;
        }

    CorvaneProcessor processor;
    if (!processor.loadPreset(presetFile.getFullPathName()))
    {
        error = "not a preset the plug-in reads: " + presetFile.getFullPathName();
        return false;
    }
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    // Named as the plug-in names the preset in the user's preset folder, which the factory
    // presets fill: restored, the state re-attaches to that file when it is there.
    auto tree = juce::ValueTree::readFromData(state.getData(), state.getSize());
    tree.setProperty(IPlugin::presetCurrentProperty, name, nullptr);
    state.reset();
    juce::MemoryOutputStream output(state, false);
    tree.writeToStream(output);
    output.flush();
    // As JUCE's LV2 wrapper stores the state, and its retrieve reads it back.
    presets.push_back({uri, label, state.toBase64Encoding()});
    return true;
}

bool Lv2PresetWriter::writeInto(const juce::File& bundle, juce::String& error) const
{
    const auto manifest = bundle.getChildFile("manifest.ttl");
    if (!manifest.existsAsFile())
    {
        error = "no manifest to link the presets from: " + manifest.getFullPathName();
        return false;
    }
    auto text = manifest.loadFileAsString();
    if (const auto earlier = text.indexOf(linksMarker); earlier >= 0)
        text = text.substring(0, earlier);
    if (!text.endsWith("\n\n"))
        text << (text.endsWith("\n") ? "\n" : "\n\n");
    text << linksMarker << manifestLinks();

    const auto presetsFile = bundle.getChildFile(presetsFileName);
    if (!presetsFile.replaceWithText(presetsText(), false, false, "\n") ||
        !manifest.replaceWithText(text, false, false, "\n"))
    {
        error = "cannot write into " + bundle.getFullPathName();
        return false;
    }
    return true;
}

juce::String Lv2PresetWriter::presetsText() const
{
    return describePresets(
        [this](const Preset& preset)
        {
            // The wrapper's own key for a whole state; a plain literal reaches it as an
            // atom:String.
            return "\trdfs:label \"" + turtleString(preset.label) + "\" ;\n" + "\tstate:state [\n" +
                   "\t\t<" + pluginUri + ":StateString> \"" + preset.state + "\"\n" + "\t] .\n";
        });
}

juce::String Lv2PresetWriter::manifestLinks() const
{
    return describePresets(
        [](const Preset&) { return juce::String("\trdfs:seeAlso <") + presetsFileName + "> .\n"; });
}

juce::String
Lv2PresetWriter::describePresets(const std::function<juce::String(const Preset&)>& rest) const
{
    juce::String text(prefixes);
    for (const auto& preset : presets)
        text << "\n<" << preset.uri << ">\n"
             << "\ta pset:Preset ;\n"
             << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
             << rest(preset);
    return text;
}

} // namespace zv::xq::corvane::v1
