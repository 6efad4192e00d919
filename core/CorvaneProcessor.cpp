#include "core/CorvaneProcessor.h"

#include "core/EngineParameterMapping.h"
#include "core/ErrorLog.h"
#include "core/LinkWatcher.h"
#include "core/RangedB.h"

#include <utility>
#include <vector>

namespace zv::xq::corvane::v1
{
namespace
{
using zv::corvane::v1::BufferView;
using zv::corvane::v1::StaticParameters;
using zv::corvane::v1::SubEngine;

} // namespace

juce::AudioProcessor::BusesProperties CorvaneProcessor::corvaneBuses()
{
    // Enabled from the start: unlike the Audio Unit wrapper, the VST3, LV2 and Standalone
    // wrappers do not enable the buses themselves, which would leave the plug-in without channels.
    return juce::AudioProcessor::BusesProperties()
        .withInput("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput("Output", juce::AudioChannelSet::stereo(), true);
}

CorvaneProcessor::CorvaneProcessor() : IPlugin(corvaneBuses(), "Corvane")
{
    // A host may build the instance on its own thread while the message thread runs.
    const StateLock::ScopedLock lock(stateLock);
    RangedB::getShared();
    createParameters(valueTreeState, parameterMap);
    for (const auto& [key, parameter] : parameterMap)
        parameterByKey[static_cast<std::size_t>(key)] = parameter;
    linkWatcher = std::make_unique<LinkWatcher>(*this);
    applyState(juce::ValueTree(stateType), true, true);
    // Some hosts ask for the latency before they prepare the plug-in: give them the one it has at
    // 44.1 and 48 kHz; prepareToPlay reports the real one.
    setLatencySamples(4 * 1024);
}

CorvaneProcessor::~CorvaneProcessor()
{
    detachFromMessageThread();
    const StateLock::ScopedLock lock(stateLock);
    linkWatcher.reset();
    parameterMap.clear();
    engine.reset();
}

const juce::String CorvaneProcessor::getName() const
{
    return "Corvane";
}

void CorvaneProcessor::prepareToPlay(double sampleRate, int)
{
    prepareEngine(static_cast<int>(sampleRate), true);
    // The delay the audio really gets: the kept engine's when a new one was refused, none when
    // the audio passes untouched.
    const int latency = engine != nullptr ? static_cast<int>(engine->latency()) : 0;
    if (latency != getLatencySamples())
        setLatencySamples(latency);
    sendChangeMessage();

    // JUCE's LV2 wrapper listens to the parameters only once it has built the processor, sends a
    // host only the values it heard change, and answers no patch:Get: without this a fresh
    // instance would never report its values. It prepares the processor right after building it;
    // its first run() then sends them all.
    if (wrapperType == wrapperType_LV2 && !parameterValuesAnnounced)
    {
        parameterValuesAnnounced = true;
        for (auto* parameter : getParameters())
            parameter->sendValueChangedMessageToListeners(parameter->getValue());
    }
}

void CorvaneProcessor::releaseResources()
{
    publishedLevels.publishSilence();
    engine.reset();
    reportedFailures = {};
}

void CorvaneProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockInternal(buffer, false);
}

void CorvaneProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockInternal(buffer, true);
}

double CorvaneProcessor::getTailLengthSeconds() const
{
    return 0.1;
}

bool CorvaneProcessor::acceptsMidi() const
{
    return false;
}

bool CorvaneProcessor::producesMidi() const
{
    return false;
}

void CorvaneProcessor::reset()
{
    if (engine != nullptr)
        engine->reset();
}

int CorvaneProcessor::getNumPrograms()
{
    return 1;
}

int CorvaneProcessor::getCurrentProgram()
{
    return 0;
}

void CorvaneProcessor::setCurrentProgram(int)
{
}

const juce::String CorvaneProcessor::getProgramName(int)
{
    // Hosts list the one program as a preset; choosing it keeps whatever the plug-in holds.
    return "Current Setting";
}

void CorvaneProcessor::changeProgramName(int, const juce::String&)
{
}

bool CorvaneProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto& input = layouts.getMainInputChannelSet();
    const auto& output = layouts.getMainOutputChannelSet();
    if (input.isDisabled() || output.isDisabled() || input != output)
        return false;
    // Beyond stereo every layout must carry an LFE channel, where the subs go.
    if (input.size() >= 3 && input.getChannelIndexForType(juce::AudioChannelSet::LFE) < 0)
        return false;
    return input.size() <= static_cast<int>(zv::corvane::v1::max_channels);
}

void CorvaneProcessor::stateWasApplied(juce::ValueTree)
{
    if (linkWatcher != nullptr)
        linkWatcher->stateInstalled();
    sendChangeMessage();
}

std::array<bool, CorvaneProcessor::numColumns> CorvaneProcessor::mutesOf(const MuteSolo& buttons)
{
    bool anySolo = false;
    for (const bool solo : buttons.solo)
        anySolo = anySolo || solo;
    std::array<bool, numColumns> mutes{};
    for (std::size_t column = 0; column < mutes.size(); ++column)
        mutes[column] = buttons.mute[column] || (anySolo && !buttons.solo[column]);
    return mutes;
}

CorvaneProcessor::MuteSolo CorvaneProcessor::getFlags() const
{
    // All ten from one state: a host's restore may come between two reads.
    const StateLock::ScopedLock lock(stateLock);
    MuteSolo flags;
    for (int column = 0; column < numColumns; ++column)
    {
        const auto index = static_cast<std::size_t>(column);
        flags.mute[index] =
            static_cast<bool>(getPresetStateProperty("mute" + juce::String(column)));
        flags.solo[index] =
            static_cast<bool>(getPresetStateProperty("solo" + juce::String(column)));
    }
    return flags;
}

CorvaneProcessor::MuteSolo CorvaneProcessor::getMuteSolo() const
{
    const auto flags = getFlags();
    MuteSolo playing;
    for (std::size_t column = 0; column < playing.mute.size(); ++column)
        // As the engine reads it: any value but 0 mutes.
        playing.mute[column] = parameterByKey[subMuteA + column]->get() != 0.0f;
    return mutesOf(flags) == playing.mute ? flags : playing;
}

void CorvaneProcessor::deriveMuteParameters()
{
    const StateLock::ScopedLock lock(stateLock);
    const auto mutes = mutesOf(getFlags());
    std::vector<std::pair<juce::AudioParameterFloat*, float>> changes;
    for (int column = 0; column < numColumns; ++column)
    {
        const float value = mutes[static_cast<std::size_t>(column)] ? 1.0f : 0.0f;
        auto* parameter = parameterByKey[static_cast<std::size_t>(subMuteA + column)];
        if (parameter->get() != value)
            changes.emplace_back(parameter, value);
    }
    if (changes.empty())
        return;

    // The host hears of each change once the lock is released, as a gesture of its own, as a
    // control's. Queued before the writes below: the plain move they ask for runs after it and
    // finds nothing left to do, unless another thread has changed the tree meanwhile.
    stateLock.afterRelease(
        [changes]
        {
            for (const auto& [parameter, value] : changes)
            {
                parameter->beginChangeGesture();
                if (parameter->get() != value)
                    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
                parameter->endChangeGesture();
            }
        });
    // Written into the tree without undo, as the flags are.
    for (const auto& [parameter, value] : changes)
    {
        auto node = valueTreeState.state.getChildWithProperty("id", parameter->paramID);
        if (node.isValid())
            node.setProperty("value", value, nullptr);
    }
}

void CorvaneProcessor::prepareEngine(int sampleRate, bool force)
{
    StaticParameters wanted;
    wanted.sample_rate = sampleRate;
    const auto* inputBus = getBus(true, 0);
    wanted.num_channels = inputBus != nullptr ? inputBus->getNumberOfChannels() : 0;
    wanted.has_lfe = getTotalNumOutputChannels() >= 3;
    if (wanted.has_lfe)
    {
        // Looked up every time: a layout change (say from L-R-LFE to 5.1) moves the LFE channel,
        // and the record's comparison then rebuilds the engine.
        lfeChannelIndex = inputBus != nullptr
                              ? inputBus->getCurrentLayout().getChannelIndexForType(juce::AudioChannelSet::LFE)
                              : -1;
        wanted.lfe_channel = lfeChannelIndex;
    }
    wanted.peak_max_frequency = 400;
    wanted.peak_threshold = 0.01f;
    wanted.cepstrum_max_frequency = 1800;
    wanted.weight_start_frequency = 120.0f;
    wanted.weight_end_frequency = 300.0f;
    wanted.weight_start_gain = 1.0f;
    wanted.weight_end_gain = 0.04f;

    // A refused record is tried again only when it changes (or the host prepares again): a
    // retry allocates and logs, and blocks at a refused rate must do neither.
    if (!force && ((staticParameters.has_value() && *staticParameters == wanted) ||
                   (refusedParameters.has_value() && *refusedParameters == wanted)))
        return;

    auto built = SubEngine::construct(wanted);
    if (built == nullptr)
    {
        if (!refusedParameters.has_value() || !(*refusedParameters == wanted))
            errorLog() << "Unable to construct, invalid static parameters" << std::endl;
        refusedParameters = wanted;
        return;
    }
    refusedParameters.reset();
    reportedFailures = {};
    std::swap(engine, built);
    staticParameters = wanted;
    publishedLevels.publishSilence();
    built.reset();
}

void CorvaneProcessor::reportFailure(Failure failure, bool failed)
{
    // One line when a failure begins, none while it lasts: a host left playing would otherwise
    // fill the disk, a line per block.
    auto& reported = reportedFailures[static_cast<std::size_t>(failure)];
    if (failed && !reported)
    {
        static constexpr const char* lines[] = {"No processor", "Unable to update, invalid dynamic parameters",
                                                "Unable to process"};
        errorLog() << lines[static_cast<std::size_t>(failure)] << std::endl;
    }
    reported = failed;
}

void CorvaneProcessor::processBlockInternal(juce::AudioBuffer<float>& buffer, bool bypassed)
{
    // Decaying filter and oscillator tails must not fall into slow denormal arithmetic; the
    // previous mode comes back on every way out.
    const juce::ScopedNoDenormals noDenormals;

    prepareEngine(static_cast<int>(getSampleRate()), false);
    reportFailure(Failure::noProcessor, engine == nullptr);
    if (engine == nullptr)
        return;

    // No admitted layout has more channels than the engine carries; a block that has them anyway
    // is refused rather than read past the channel weights.
    const int channels = buffer.getNumChannels();
    const int outputs = getTotalNumOutputChannels();
    constexpr auto maxChannels = static_cast<int>(zv::corvane::v1::max_channels);
    if (channels > maxChannels || outputs > maxChannels)
    {
        reportFailure(Failure::process, true);
        return;
    }

    BufferView<float> view;
    view.num_channels = static_cast<std::uint32_t>(channels);
    view.num_samples = static_cast<std::uint64_t>(buffer.getNumSamples());
    for (int c = 0; c < channels; ++c)
        view.channel_data[static_cast<std::size_t>(c)] = buffer.getWritePointer(c);

    const bool bypass = bypassed || isSoftBypassed();
    ParameterValues values;
    for (std::size_t key = 0; key < values.size(); ++key)
        values[key] = parameterByKey[key]->get();
    const auto dynamics = makeDynamicParameters(values, outputs, bypass);

    reportFailure(Failure::update, !engine->update(dynamics));
    reportFailure(Failure::process, !engine->process(view));
    publishedLevels.publish(engine->levels());
}

zv::corvane::v1::LevelSnapshot CorvaneProcessor::getLevelSnapshot() const
{
    return publishedLevels.read();
}

} // namespace zv::xq::corvane::v1
