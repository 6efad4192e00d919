// GCC 12 takes JUCE's listener iteration, which unlinks its iterator before it returns, for a
// dangling pointer; the warning points into JUCE's header, so it is silenced there.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
#include "core/IPlugin.h"
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif

#include "core/DataFolder.h"
#include "core/ErrorLog.h"
#include "core/ParameterWriteBack.h"
#include "core/ResolvedPath.h"
#include "core/StateReader.h"
#include "core/UndoableSymmetricFunction.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace zv::xq
{
namespace
{
static_assert(std::atomic<bool>::is_always_lock_free, "soft bypass is read on the audio thread");

constexpr const char* makerName = "Vandrell";
constexpr int settingsVersion = 1;

// A parameter's child of the state tree, as the value-tree state names it.
const juce::Identifier parameterType{"PARAM"};
const juce::Identifier idProperty{"id"};
const juce::Identifier valueProperty{"value"};

std::string productWord(const juce::String& pluginName)
{
    return pluginName.removeCharacters(" ").toLowerCase().toStdString();
}

// Replaces the target only once the whole content is on disk: a write that fails at any point
// leaves the old file as it was and no temporary file behind.
bool replaceFileWith(const juce::File& target, const juce::MemoryBlock& content)
{
    // Hidden and without the preset extension, so that no preset list ever shows it.
    const juce::TemporaryFile temporary(target, target.getParentDirectory().getNonexistentChildFile(
                                                    "." + target.getFileName(), ".tmp", false));
    const auto& written = temporary.getFile();
    {
        juce::FileOutputStream output(written);
        if (!output.openedOk() || !output.write(content.getData(), content.getSize()))
            return false;
        output.flush(); // also syncs to the disk
        if (output.getStatus().failed())
            return false;
    }
    // A short write reports no error of its own.
    if (written.getSize() != static_cast<juce::int64>(content.getSize()))
        return false;
    return std::rename(written.getFullPathName().toRawUTF8(),
                       target.getFullPathName().toRawUTF8()) == 0;
}

// Copies source into target but keeps the children that are already in place (same type and
// "id" at the same index) and only copies their properties: undo steps recorded before an A/B
// swap hold those very children, and would change detached copies after one.
void copyKeepingChildren(juce::ValueTree target, const juce::ValueTree& source)
{
    if (target == source)
        return;
    target.copyPropertiesFrom(source, nullptr);
    const int numChildren = source.getNumChildren();
    for (int i = 0; i < numChildren; ++i)
    {
        const auto from = source.getChild(i);
        const auto to = target.getChild(i);
        if (to.isValid() && to.getType() == from.getType() &&
            to.getProperty(idProperty) == from.getProperty(idProperty))
            copyKeepingChildren(to, from);
        else
            target.addChild(from.createCopy(), i, nullptr);
    }
    while (target.getNumChildren() > numChildren)
        target.removeChild(target.getNumChildren() - 1, nullptr);
}

// What a host needs to hear when the sound or the stored state changed outside the parameters, so
// that it marks its session modified (hosts learn of parameter changes on their own).
const auto stateChanged =
    juce::AudioProcessorListener::ChangeDetails{}.withNonParameterStateChanged(true);

// The value the value-tree state gives the parameter for its child: the default when it has none.
float plainValueIn(const juce::ValueTree& child, const juce::RangedAudioParameter& parameter)
{
    return child.getProperty(valueProperty, parameter.convertFrom0to1(parameter.getDefaultValue()));
}

} // namespace

const juce::Identifier IPlugin::presetCurrentProperty{"preset_current"};
const juce::Identifier IPlugin::softBypassProperty{"soft_bypass"};
const juce::Identifier IPlugin::presetStateType{"preset_state"};

IPlugin::IPlugin(const BusesProperties& buses, const juce::String& pluginName)
    : juce::AudioProcessor(buses),
      SettingsClient(makerName, productWord(pluginName), settingsVersion, pluginName),
      UpdateCheck(UpdateCheck::getDefaultUpdateListUrl(), UpdateCheck::getBuildVersion(),
                  UpdateCheck::getBuildPlatformKey(), this),
      stateType(pluginName), valueTreeState(*this, &undoManager)
{
    // The value-tree state's own write-back timer takes the tree's lock first and our listeners
    // would then take stateLock: the opposite order of every other path. ParameterWriteBack does
    // its work instead. Its base is private, which a C-style cast may pass; it has no parameter
    // to write yet, so a tick that came before this is harmless.
    static_assert(std::is_base_of_v<juce::Timer, juce::AudioProcessorValueTreeState>,
                  "the value-tree state's write-back is no longer its own timer");
    ((juce::Timer&) valueTreeState).stopTimer();

    presetCurrent.referTo(valueTreeState.state, presetCurrentProperty, nullptr, defaultPresetName);
    // Registered on the member itself: the registration stays when trees are assigned to it.
    valueTreeState.state.addListener(this);
}

IPlugin::~IPlugin()
{
    detachFromMessageThread();
    const StateLock::ScopedLock lock(stateLock);
    valueTreeState.state.removeListener(this);
    pluginListeners.clear();
}

void IPlugin::detachFromMessageThread()
{
    if (parameterWriteBack != nullptr)
        std::exchange(parameterWriteBack, nullptr)->detach();
}

void IPlugin::updateHostDisplay(const ChangeDetails& details)
{
    stateLock.afterRelease([this, details] { juce::AudioProcessor::updateHostDisplay(details); });
}

void IPlugin::applyState(juce::ValueTree newState, bool resetAB, bool replace)
{
    if (!newState.isValid())
    {
        jassertfalse;
        return;
    }
    const StateLock::ScopedLock lock(stateLock);
    if (parameterWriteBack == nullptr)
        parameterWriteBack = ParameterWriteBack::start(
            [this]
            {
                const StateLock::ScopedLock writing(stateLock);
                valueTreeState.copyState();
            });

    auto& state = valueTreeState.state;
    if (!state.isValid() || replace)
        valueTreeState.replaceState(newState); // the tree itself, under the state's lock
    else
        copyKeepingChildren(state, newState);

    presetCurrent.referTo(state, presetCurrentProperty, nullptr, defaultPresetName);
    stateWasApplied(newState);

    // Before the A/B copy, so that the copy holds the flag too and a fresh or restored instance
    // starts with A and B equal.
    if (!state.hasProperty(softBypassProperty))
        state.setProperty(softBypassProperty, 0, nullptr);
    softBypass.referTo(state, softBypassProperty, nullptr, false);
    updateSoftBypassMirror();

    if (resetAB)
        resetABComparison();

    updatePresetModified();
    pluginListeners.call([](Listener& listener) { listener.pluginStateLoaded(); });

    // Every parameter's value goes to its listeners and the host, once the lock is released.
    announceAllParameters = true;
    stateLock.afterRelease([this] { bringParametersToState(); }, &heldParameters);
    updateHostDisplay();
}

void IPlugin::holdParameterMove(const juce::ValueTree& child)
{
    if (!child.hasType(parameterType) || child.getParent() != valueTreeState.state)
        return;
    const auto id = child[idProperty].toString();
    auto* parameter = valueTreeState.getParameter(id);
    auto* heldValue = valueTreeState.getRawParameterValue(id);
    if (parameter == nullptr || heldValue == nullptr)
        return;
    // The value-tree state hears of the change after this listener (the last added is called
    // first) and moves the parameter only when the value differs from its copy.
    const float value = plainValueIn(child, *parameter);
    if (heldValue->load() == value)
        return;
    heldValue->store(value);
    if (std::find(heldParameters.begin(), heldParameters.end(), parameter) == heldParameters.end())
        heldParameters.push_back(parameter);
    stateLock.afterRelease([this] { bringParametersToState(); }, &heldParameters);
}

void IPlugin::bringParametersToState()
{
    bool announce = false;
    std::vector<std::pair<juce::RangedAudioParameter*, float>> moves;
    {
        // The values as they are now: another thread may have changed them since they were held.
        const StateLock::ScopedLock lock(stateLock);
        announce = std::exchange(announceAllParameters, false);
        for (auto* parameter : std::exchange(heldParameters, {}))
        {
            const auto child =
                valueTreeState.state.getChildWithProperty(idProperty, parameter->paramID);
            if (child.isValid())
                moves.emplace_back(parameter,
                                   parameter->convertTo0to1(plainValueIn(child, *parameter)));
        }
    }
    for (const auto& [parameter, value] : moves)
        // Unless it already reads what it would once set (its range snaps the value).
        if (parameter->getValue() != parameter->convertTo0to1(parameter->convertFrom0to1(value)))
            parameter->setValueNotifyingHost(value);
    if (announce)
        for (auto* parameter : getParameters())
            parameter->sendValueChangedMessageToListeners(parameter->getValue());
}

void IPlugin::getStateInformation(juce::MemoryBlock& destData)
{
    juce::ValueTree copy;
    {
        const StateLock::ScopedLock lock(stateLock);
        copy = valueTreeState.copyState(); // pending parameter values written first
    }
    destData.reset();
    juce::MemoryOutputStream output(destData, false);
    copy.writeToStream(output);
}

void IPlugin::setStateInformation(const void* data, int sizeInBytes)
{
    const auto numBytes =
        data != nullptr && sizeInBytes > 0 ? static_cast<std::size_t>(sizeInBytes) : std::size_t{0};
    const StateLock::ScopedLock lock(stateLock);

    // The current preset's name is settled before the A/B copy is taken, so that a restored
    // instance starts with A and B equal, as a fresh one does.
    juce::File presetFile;
    const auto xml = StateReader::readLegacyXml(data, numBytes);
    if (loadXmlState(xml.get()))
    {
        presetFile = settlePresetName(valueTreeState.state);
        resetABComparison();
        updatePresetModified();
    }
    else if (auto tree = StateReader::readTree(data, numBytes, stateType); tree.isValid())
    {
        presetFile = settlePresetName(tree);
        applyState(tree, true, true);
    }
    else
    {
        // Nothing of the blob is applied, and the current preset is left as it is.
        if (numBytes > 0)
            errorLog() << "Unable to restore state, refused state data" << std::endl;
        updateHostDisplay();
        return;
    }

    updateHostDisplay();
    if (presetFile != juce::File())
    {
        presetState = StateReader::readTree(presetFile, stateType);
        if (presetState.isValid())
            presetState.copyPropertiesFrom(valueTreeState.state, nullptr);
        updatePresetModified();
    }
}

juce::File IPlugin::settlePresetName(juce::ValueTree& tree)
{
    // The name comes from outside (a host blob): it is only ever resolved inside the folder.
    const auto name = tree.getProperty(presetCurrentProperty, defaultPresetName).toString();
    const auto file = findPresetFile(getPresetFolder(), name);
    if (file == juce::File() &&
        (!tree.hasProperty(presetCurrentProperty) || name != defaultPresetName))
        tree.setProperty(presetCurrentProperty, defaultPresetName, nullptr);
    return file;
}

juce::File IPlugin::findPresetFile(const juce::String& presetFolder, const juce::String& presetName)
{
    if (presetName.isEmpty() || juce::File::isAbsolutePath(presetName) ||
        !juce::File::isAbsolutePath(presetFolder))
        return {};
    for (const auto& part : juce::StringArray::fromTokens(presetName, "/", ""))
        if (part.isEmpty() || part == "." || part == "..")
            return {};

    const juce::File folder(presetFolder);
    const auto folderPath = resolvedPath(folder);
    const auto filePath = resolvedPath(folder.getChildFile(presetName + presetFileExtension));
    if (folderPath.isEmpty() || filePath.isEmpty())
        return {};

    // Links may lead anywhere: only where they end counts.
    const auto inside = folderPath.endsWithChar('/') ? folderPath : folderPath + "/";
    struct stat status = {};
    if (!filePath.startsWith(inside) || ::stat(filePath.toRawUTF8(), &status) != 0 ||
        !S_ISREG(status.st_mode))
        return {};
    return juce::File(filePath);
}

bool IPlugin::savePreset(const juce::String& path, bool makeCurrent)
{
    if (!juce::File::isAbsolutePath(path))
        return false;
    const juce::File file(path);
    if (file.isDirectory() || (file.exists() && !file.hasWriteAccess()) ||
        file.getParentDirectory().createDirectory().failed())
        return false;

    // What the user hears: parameter values not yet written back go into the tree first.
    juce::ValueTree tree;
    {
        const StateLock::ScopedLock lock(stateLock);
        tree = valueTreeState.copyState();
    }
    juce::MemoryBlock content;
    {
        juce::MemoryOutputStream output(content, false);
        tree.writeToStream(output);
    }
    if (!replaceFileWith(file, content))
        return false;

    if (makeCurrent)
    {
        const StateLock::ScopedLock lock(stateLock);
        makePresetCurrent(file, tree);
    }
    return true;
}

bool IPlugin::loadPreset(const juce::String& path)
{
    if (!juce::File::isAbsolutePath(path))
        return false;
    const juce::File file(path);
    auto tree = StateReader::readTree(file, stateType);
    if (!tree.isValid())
        return false;
    const StateLock::ScopedLock lock(stateLock);

    // The file's own name and soft bypass are not taken: those of the current state stay.
    tree.copyPropertiesFrom(valueTreeState.state, nullptr);
    prepareIncomingState(tree);
    applyState(tree.createCopy(), false, true);
    makePresetCurrent(file, tree);
    updateHostDisplay(stateChanged);
    return true;
}

void IPlugin::makePresetCurrent(const juce::File& presetFile, juce::ValueTree referenceState)
{
    presetState = referenceState.createCopy();
    presetCurrent = getPresetNameOf(presetFile);
    presetState.copyPropertiesFrom(valueTreeState.state, nullptr);
    presetModified = false;
}

juce::String IPlugin::getPresetNameOf(const juce::File& presetFile)
{
    const auto folder = getPresetFolder();
    auto name = juce::File::isAbsolutePath(folder)
                    ? presetFile.getRelativePathFrom(juce::File(folder))
                    : presetFile.getFullPathName();
    if (name.endsWith(presetFileExtension))
        name = name.dropLastCharacters(juce::String(presetFileExtension).length());
    return name;
}

juce::File IPlugin::getMakerDataFolder() const
{
    return juce::File(CORVANE_DATA_DIR).getChildFile(makerName);
}

juce::File IPlugin::getFactoryPresetFolder() const
{
    return getMakerDataFolder()
        .getChildFile("Factory Presets")
        .getChildFile(stateType.toString().removeCharacters(" "));
}

std::vector<IPlugin::FactoryCopy> IPlugin::listFactoryCopies()
{
    std::vector<FactoryCopy> copies;
    const auto factory = getFactoryPresetFolder();
    const auto folder = getPresetFolder();
    if (!factory.isDirectory() || !juce::File::isAbsolutePath(folder))
        return copies;
    for (const auto& source : factory.findChildFiles(juce::File::findFiles, true, "*",
                                                     juce::File::FollowSymlinks::noCycles))
    {
        // Joined by hand: getChildFile reads a leading "~" as a home folder.
        const juce::File target(folder.trimCharactersAtEnd("/") + "/" +
                                source.getRelativePathFrom(factory));
        const bool present = target.existsAsFile();
        copies.push_back(
            {source, target, present, present && !target.hasIdenticalContentTo(source)});
    }
    return copies;
}

int IPlugin::countFactoryPresetsReplacingChanges()
{
    const auto copies = listFactoryCopies();
    return static_cast<int>(std::count_if(copies.begin(), copies.end(),
                                          [](const FactoryCopy& copy) { return copy.changed; }));
}

void IPlugin::restoreFactoryPresets(bool replaceChanged)
{
    const auto current = findPresetFile(getPresetFolder(), getCurrentPresetName());
    bool currentReplaced = false;
    for (const auto& copy : listFactoryCopies())
    {
        // A file that already holds the factory content needs no write.
        if ((copy.present && !copy.changed) || (copy.changed && !replaceChanged))
            continue;
        juce::MemoryBlock content;
        if (copy.target.isDirectory() || !copy.source.loadFileAsData(content) ||
            copy.target.getParentDirectory().createDirectory().failed() ||
            !replaceFileWith(copy.target, content))
            continue;
        currentReplaced =
            currentReplaced ||
            (current != juce::File() && resolvedPath(copy.target) == current.getFullPathName());
    }
    if (!currentReplaced)
        return;

    // The state stays what the user hears; only what it is compared with changed.
    auto reference = StateReader::readTree(current, stateType);
    const StateLock::ScopedLock lock(stateLock);
    if (reference.isValid())
        reference.copyPropertiesFrom(valueTreeState.state, nullptr);
    presetState = reference;
    updatePresetModified();
    pluginListeners.call([](Listener& listener) { listener.pluginStateFlagsChanged(); });
}

void IPlugin::copyStateToOther()
{
    // The other side is not stored: the host is not told, so that it asks nobody to save.
    const StateLock::ScopedLock lock(stateLock);
    abOther = valueTreeState.copyState(); // with the values still pending, as the user hears it
    abState = 0;
    undoManager.sendChangeMessage();
}

void IPlugin::swapABState()
{
    const StateLock::ScopedLock lock(stateLock);
    // Pending parameter values join the transaction of the change that made them, not the swap.
    beginNewTransaction();
    // Sides that are equal exchange nothing the host stores.
    const bool exchanges = !sidesAreEqual();
    undoManager.perform(new UndoableSymmetricFunction([this] { exchangeWithOther(); }));
    if (exchanges)
        updateHostDisplay(stateChanged);
}

bool IPlugin::sidesAreEqual() const
{
    const auto& state = valueTreeState.state;
    return state == abOther ||
           (state.isValid() && abOther.isValid() && abOther.isEquivalentTo(state));
}

void IPlugin::exchangeWithOther()
{
    auto& state = valueTreeState.state;
    if (sidesAreEqual())
    {
        abState = 0;
        return;
    }

    // Taken first: the values copied in below move the flag on their way.
    const int activeSide = abState;
    auto outgoing = state.createCopy();
    // Soft bypass and the current preset's name belong to the instance, not to a side.
    abOther.copyPropertiesFrom(outgoing, nullptr);
    prepareIncomingState(abOther);
    applyState(abOther, false, false);
    abOther = outgoing;
    abState = activeSide == 1 ? 2 : 1;
}

void IPlugin::resetABComparison()
{
    abOther = valueTreeState.state.createCopy();
    abState = 0;
    undoManager.sendChangeMessage();
}

void IPlugin::updatePresetModified()
{
    presetModified = !valueTreeState.state.isEquivalentTo(presetState);
}

void IPlugin::updateSoftBypassMirror()
{
    softBypassOnAudioThread =
        static_cast<bool>(valueTreeState.state.getProperty(softBypassProperty, false));
}

void IPlugin::setSoftBypass(bool shouldBeBypassed)
{
    const StateLock::ScopedLock lock(stateLock);
    const bool changes = !valueTreeState.state.hasProperty(softBypassProperty) ||
                         softBypass.get() != shouldBeBypassed;
    softBypass = shouldBeBypassed;
    updateSoftBypassMirror();
    if (changes)
        updateHostDisplay(stateChanged);
}

void IPlugin::addPluginListener(Listener* listener)
{
    const StateLock::ScopedLock lock(stateLock);
    if (listener != nullptr)
        pluginListeners.add(listener);
}

void IPlugin::removePluginListener(Listener* listener)
{
    const StateLock::ScopedLock lock(stateLock);
    if (listener != nullptr)
        pluginListeners.remove(listener);
}

void IPlugin::undo()
{
    const StateLock::ScopedLock lock(stateLock);
    undoManager.undo();
}

void IPlugin::redo()
{
    const StateLock::ScopedLock lock(stateLock);
    undoManager.redo();
}

bool IPlugin::canUndo() const
{
    const StateLock::ScopedLock lock(stateLock);
    return undoManager.canUndo();
}

bool IPlugin::canRedo() const
{
    const StateLock::ScopedLock lock(stateLock);
    return undoManager.canRedo();
}

void IPlugin::beginNewTransaction()
{
    const StateLock::ScopedLock lock(stateLock);
    valueTreeState.copyState();
    undoManager.beginNewTransaction();
}

juce::String IPlugin::getCurrentPresetName() const
{
    const StateLock::ScopedLock lock(stateLock);
    return presetCurrent.get();
}

juce::ValueTree IPlugin::getABOther() const
{
    const StateLock::ScopedLock lock(stateLock);
    return abOther;
}

juce::ValueTree IPlugin::getPresetReference() const
{
    const StateLock::ScopedLock lock(stateLock);
    return presetState;
}

juce::var IPlugin::getPresetStateProperty(const juce::Identifier& name) const
{
    const StateLock::ScopedLock lock(stateLock);
    // Creating the child here would mark an unmodified preset saved without flags as modified.
    return valueTreeState.state.getChildWithName(presetStateType).getProperty(name);
}

void IPlugin::setPresetStateProperty(const juce::Identifier& name, const juce::var& value)
{
    const StateLock::ScopedLock lock(stateLock);
    auto flags = valueTreeState.state.getOrCreateChildWithName(presetStateType, nullptr);
    if (!flags.isValid() || (flags.hasProperty(name) && flags[name] == value))
        return;
    flags.setProperty(name, value, nullptr);
    updateHostDisplay(stateChanged);
}

void IPlugin::prepareIncomingState(juce::ValueTree&)
{
}

void IPlugin::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    stateLock.expectHeld();
    holdParameterMove(tree);
    const auto& state = valueTreeState.state;
    if (property == softBypassProperty && tree == state)
        updateSoftBypassMirror();

    if (state.isEquivalentTo(abOther))
        abState = 0;
    else if (abState == 0)
        abState = 1;

    updatePresetModified();
    pluginListeners.call([](Listener& listener) { listener.pluginStateFlagsChanged(); });
}

void IPlugin::valueTreeChildAdded(juce::ValueTree&, juce::ValueTree& child)
{
    stateLock.expectHeld();
    holdParameterMove(child);
}

void IPlugin::valueTreeRedirected(juce::ValueTree& tree)
{
    stateLock.expectHeld();
    for (const auto& child : tree)
        holdParameterMove(child);
}

bool IPlugin::loadXmlState(const juce::XmlElement*)
{
    return false;
}

} // namespace zv::xq
