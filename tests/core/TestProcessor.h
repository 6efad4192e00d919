// A small product processor for the framework's tests: the product's 48 parameters and its
// initial "Corvane" tree, set up in the product's constructor order, with recording hooks.
#pragma once

#include "core/CorvaneParameters.h"
#include "core/IPlugin.h"
#include "core/RangedB.h"

#include <functional>
#include <string>
#include <vector>

namespace zv::test
{

class TestProcessor : public zv::xq::IPlugin
{
public:
    explicit TestProcessor(std::vector<std::string>* eventLog = nullptr)
        : IPlugin(BusesProperties()
                      .withInput("Input", juce::AudioChannelSet::stereo(), false)
                      .withOutput("Output", juce::AudioChannelSet::stereo(), false),
                  "Corvane"),
          events(eventLog)
    {
        zv::xq::RangedB::getShared();
        zv::xq::corvane::v1::createParameters(valueTreeState, parameterMap);
        applyState(juce::ValueTree(stateType), true, true);
    }

    juce::AudioParameterFloat& parameter(int key) { return *parameterMap.at(key); }

    // Normalised values, as the host reads them.
    float normalised(int key) const
    {
        return static_cast<const juce::AudioProcessorParameter&>(*parameterMap.at(key)).getValue();
    }
    float normalisedDefault(int key) const
    {
        return static_cast<const juce::AudioProcessorParameter&>(*parameterMap.at(key))
            .getDefaultValue();
    }

    // The plain value as the processor stores it: snapped to the parameter's step.
    void setPlain(int key, float plainValue)
    {
        auto& p = parameter(key);
        p.setValueNotifyingHost(p.convertTo0to1(plainValue));
    }

    void stateWasApplied(juce::ValueTree) override
    {
        record("stateWasApplied");
        sendChangeMessage();
    }

    bool loadXmlState(const juce::XmlElement* xml) override
    {
        offeredXml.push_back(xml != nullptr ? xml->getTagName() : juce::String("(none)"));
        return xmlHook ? xmlHook(xml) : false;
    }

    // A test's own folder when set; the installed one otherwise.
    juce::File getFactoryPresetFolder() const override
    {
        return factoryPresetFolder != juce::File() ? factoryPresetFolder
                                                   : IPlugin::getFactoryPresetFolder();
    }

    const juce::String getName() const override { return "Corvane"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.1; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}

    zv::xq::corvane::v1::ParameterMap parameterMap;
    std::vector<juce::String> offeredXml; // tag names, "(none)" for null
    std::function<bool(const juce::XmlElement*)> xmlHook;
    juce::File factoryPresetFolder;

private:
    void record(const std::string& event)
    {
        if (events != nullptr)
            events->push_back(event);
    }

    std::vector<std::string>* events;
};

// Records the plug-in's callbacks into an event log under its own name.
class RecordingListener : public zv::xq::IPlugin::Listener
{
public:
    RecordingListener(std::string name_, std::vector<std::string>& log_)
        : name(std::move(name_)), log(log_)
    {
    }

    void pluginStateFlagsChanged() override { log.push_back("flags " + name); }
    void pluginStateLoaded() override { log.push_back("loaded " + name); }

private:
    std::string name;
    std::vector<std::string>& log;
};

} // namespace zv::test
