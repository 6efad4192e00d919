// Corvane's main editor component: five columns (sub A, B, C, saturation, original) and the output,
// with gain faders and meters, value labels, mute, solo and link buttons, titles and rules, and
// the channel-weighting panel over the columns for layouts with an LFE channel.
#pragma once

#include "core/CorvaneProcessor.h"
#include "editor/controls/ParameterLabel.h"
#include "editor/controls/VUParamSlider.h"
#include "editor/shell/IMainComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

namespace zv::xq::corvane::v1
{

class CorvaneEditor : public zv::xq::IMainComponent,
                      public juce::Button::Listener,
                      public juce::ChangeListener
{
public:
    // The per-channel analysis weights, the LFE gain with its pre/post switch and the LFE meter.
    class LFE_Mixer : public juce::Component,
                      public juce::ChangeListener,
                      public juce::Button::Listener,
                      public juce::Timer
    {
    public:
        explicit LFE_Mixer(CorvaneProcessor& processor);
        ~LFE_Mixer() override;

        void paint(juce::Graphics& g) override;
        void resized() override;
        void timerCallback() override;
        void buttonClicked(juce::Button* button) override;
        void buttonStateChanged(juce::Button* button) override;
        void changeListenerCallback(juce::ChangeBroadcaster* source) override;

        CorvaneProcessor& processor;
        juce::StringArray channelNames;
        juce::TextButton prePostButton;
        std::unique_ptr<juce::ButtonParameterAttachment> prePostAttachment;
        juce::TextButton hideButton;
        zv::xq::VUParamSlider lfeGainFader;
        juce::OwnedArray<zv::xq::ParameterLabel> weightLabels;

    private:
        void showPrePostText();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LFE_Mixer)
    };

    static constexpr int designWidth = 765;
    static constexpr int designHeight = 597;
    static constexpr int timerIntervalMs = 50;
    static constexpr int numColumns = 5;

    explicit CorvaneEditor(CorvaneProcessor& processor);
    ~CorvaneEditor() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked(juce::Button* button) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    // The buttons and the dimming from what plays (the processor's getMuteSolo); writes nothing.
    void updateMuteSolo();
    // Link flags to buttons, label colours and thumb colours.
    void updateLinkButtons();
    static void setSolo(CorvaneProcessor& processor, int column, bool solo);
    static void setMute(CorvaneProcessor& processor, int column, bool mute);
    // Ends the gestures that a linked drag opened on the other members of its row.
    void endAllGestures();

    zv::xq::ParameterLabel& label(int key) { return *parameterLabels.at(key); }
    // The column fader of 0..3, and of 4 the original fader.
    zv::xq::VUParamSlider& columnFader(int column);

    CorvaneProcessor& processor;
    std::map<int, std::unique_ptr<zv::xq::ParameterLabel>> parameterLabels;
    zv::xq::VUParamSlider subGainFaderA, subGainFaderB, subGainFaderC, satGainFader,
        originalGainFader, outputGainFader;
    juce::OwnedArray<juce::TextButton> muteButtons;
    juce::OwnedArray<juce::TextButton> soloButtons;
    juce::OwnedArray<juce::DrawableButton> linkButtons;
    juce::TextButton multichannelButton;
    juce::OwnedArray<juce::ParameterAttachment> muteAttachments;
    float pairedDragStartOriginal = 0.0f;
    float pairedDragStartOutput = 0.0f;
    LFE_Mixer lfeMixer;

private:
    // The column (0 to 3) whose fader or linkable label the component is, or -1.
    int columnOf(juce::Component* component) const;
    // On Linux Ctrl is both fine mode and the link toggle: a Ctrl-press on a column fader toggles
    // the link only when it is released without having moved, however long it was held.
    int pendingLinkToggleColumn = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CorvaneEditor)
};

} // namespace zv::xq::corvane::v1
