// The product processor: Corvane's buses, parameters and fixed answers on the framework base, and
// the engine driver that builds the engine and runs it on every block.
#pragma once

#include "core/CorvaneParameters.h"
#include "core/IPlugin.h"
#include "core/LevelExchange.h"
#include "engine/SubEngine.h"

#include <array>
#include <memory>
#include <optional>

namespace zv::xq::corvane::v1
{

class CorvaneProcessor : public zv::xq::IPlugin
{
public:
    // Moves the same row of the other linked columns with a control of a linked column.
    class LinkWatcher;

    CorvaneProcessor();
    ~CorvaneProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;
    // Both defined by the editor library, or by corvane_without_editor in programs without a
    // window, so that the core needs no editor code.
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    void stateWasApplied(juce::ValueTree appliedState) override;

    // The five columns' mute and solo buttons: SUB, THUMP, PUNCH, saturation, original.
    static constexpr int numColumns = 5;
    struct MuteSolo
    {
        std::array<bool, numColumns> mute{}, solo{};
        bool operator==(const MuteSolo& other) const
        {
            return mute == other.mute && solo == other.solo;
        }
    };
    // What the five mute parameters become for these buttons: a column is muted when its "M" is
    // on, or when any "S" is on and its own is off.
    static std::array<bool, numColumns> mutesOf(const MuteSolo& buttons);

    // The mute parameters (keys 21 to 25) are what plays, in every host, with or without the
    // window. The "mute" and "solo" flags record the buttons the user lit: they are shown while
    // their mutes are the parameters' values. When they are not (host automation, an undo, a
    // state saved that way), the parameters win: "M" on exactly the muted columns, no "S".
    // Message thread.
    MuteSolo getMuteSolo() const;
    // After the user changed the flags: the mute parameters from them, each change told to the
    // host as one gesture, as a control would, once the state lock is released. Not undoable, as
    // the flags are not. Message thread.
    void deriveMuteParameters();

    // The last published level readings: all minus infinity without an engine. Any thread.
    zv::corvane::v1::LevelSnapshot getLevelSnapshot() const;
    // The current engine (null without one) and the settings it was built from. Not for the
    // editor: the engine belongs to the audio thread.
    const zv::corvane::v1::SubEngine* getEngine() const noexcept { return engine.get(); }
    const std::optional<zv::corvane::v1::StaticParameters>& getStaticParameters() const noexcept
    {
        return staticParameters;
    }

private:
    // Makes sure an engine built from the current settings exists; force builds one even when
    // the settings have not changed.
    void prepareEngine(int sampleRate, bool force);
    // The whole block path: no lock, no allocation unless the engine must be rebuilt.
    void processBlockInternal(juce::AudioBuffer<float>& buffer, bool bypassed);

    int lfeChannelIndex = -1;
    std::optional<zv::corvane::v1::StaticParameters> staticParameters;
    std::unique_ptr<zv::corvane::v1::SubEngine> engine;
    LevelExchange publishedLevels;

public:
    ParameterMap parameterMap;
    std::unique_ptr<LinkWatcher> linkWatcher;

private:
    static BusesProperties corvaneBuses();
    // The "mute" and "solo" flags as stored (a missing one is off).
    MuteSolo getFlags() const;

    // The block path's failures, each written to the error log once when it begins.
    enum class Failure
    {
        noProcessor,
        update,
        process
    };
    void reportFailure(Failure failure, bool failed);

    // The last record the engine refused: not tried again on every block.
    std::optional<zv::corvane::v1::StaticParameters> refusedParameters;
    std::array<bool, 3> reportedFailures{};

    // Whether an LV2 host has been sent every parameter value once.
    bool parameterValuesAnnounced = false;

    // The parameters by key, for the block path's reads.
    std::array<juce::AudioParameterFloat*, numParameters> parameterByKey{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CorvaneProcessor)
};

} // namespace zv::xq::corvane::v1
