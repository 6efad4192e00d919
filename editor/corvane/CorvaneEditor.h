// Corvane's main editor component. Until the product's own panel is built it shows the framework's
// header row over JUCE's generic list of the parameters, so the plug-in stays usable in a host.
#pragma once

#include "core/CorvaneProcessor.h"
#include "editor/shell/IMainComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace zv::xq::corvane::v1
{

class CorvaneEditor : public zv::xq::IMainComponent
{
public:
    static constexpr int designWidth = 765;
    static constexpr int designHeight = 597;
    static constexpr int timerIntervalMs = 50;

    explicit CorvaneEditor(CorvaneProcessor& processor);
    ~CorvaneEditor() override;

    void resized() override;

    CorvaneProcessor& processor;

private:
    juce::GenericAudioProcessorEditor parameterList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CorvaneEditor)
};

} // namespace zv::xq::corvane::v1
