// The factory presets as LV2 presets of the plug-in's bundle, so that LV2 hosts list them and
// restore one as a whole state: one pset:Preset each in presets.ttl, holding the processor's state
// as JUCE's LV2 wrapper stores and retrieves it, and each linked from the bundle's manifest.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace zv::xq::corvane::v1
{

class Lv2PresetWriter
{
public:
    explicit Lv2PresetWriter(const juce::String& pluginUri);

    // Loads the preset file into a processor and keeps its state, named as the plug-in names it
    // (its path below the factory folder, without extension). False, with a message, when the
    // processor refuses the file, or another preset has its label or URI.
    bool add(const juce::File& presetFile, const juce::File& factoryFolder, juce::String& error);

    // Writes presets.ttl into the bundle and links every preset from the bundle's manifest.ttl,
    // in place of the links an earlier run added: JUCE's LV2 helper writes the manifest afresh
    // after each build of the plug-in, and this runs after it, or again when only the presets
    // changed.
    bool writeInto(const juce::File& bundle, juce::String& error) const;

private:
    struct Preset
    {
        juce::String uri;
        juce::String label;
        juce::String state; // the wrapper's Base64 text of the state blob
    };

    juce::String presetsText() const;
    juce::String manifestLinks() const;
    // Each preset as a pset:Preset of the plug-in, its statements ended by `rest`.
    juce::String describePresets(const std::function<juce::String(const Preset&)>& rest) const;

    juce::String pluginUri;
    std::vector<Preset> presets;
};

} // namespace zv::xq::corvane::v1
