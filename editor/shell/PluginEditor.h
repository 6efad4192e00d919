// The window the host opens: shows the product's main component, laid out in design pixels, at
// any size between two thirds and twice its design size, and remembers the width between openings.
#pragma once

#include "core/IPlugin.h"
#include "editor/shell/EditorConstrainer.h"
#include "editor/shell/IMainComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace zv::xq
{

class PluginEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    static constexpr const char* widthKey = "UIWidth";
    static constexpr const char* settingsFileName = "settings";

    explicit PluginEditor(IPlugin& plugin);
    ~PluginEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged(juce::Component* child) override;
    int getControlParameterIndex(juce::Component& component) override;

    // Takes ownership; sizes the window from the stored width, or the largest size that fits the
    // display when that is less.
    void setMainComponent(IMainComponent* component);

    // The stored width when it is a number within the limits: a corrupt or hand-edited value
    // must not open the window at 0 × 0 or far larger than the screen.
    static std::optional<float> readStoredWidth(const juce::String& stored, int minWidth,
                                                int maxWidth);

    float designWidth = 640.0f;
    float designHeight = 480.0f;
    IPlugin& plugin;
    std::unique_ptr<IMainComponent> mainComponent;

private:
    // Once the window shows, what it adds around the editor is known: a window that then reaches
    // past the display's usable area is made to fit (the Standalone's is also moved into it).
    void timerCallback() override;
    void fitToDisplay();

    EditorConstrainer constrainer{*this};
    int ticksUntilShown = 0;
    int openingWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginEditor)
};

} // namespace zv::xq
