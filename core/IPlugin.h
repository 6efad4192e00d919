// The framework base of every product processor: the whole persistent state of an instance as one
// value tree, installed in one place (applyState) whether it comes from the host, a preset file or
// the other A/B slot, with the undo history, the A/B slot, the current preset and soft bypass
// around it.
#pragma once

#include "core/SettingsClient.h"
#include "core/StateLock.h"
#include "core/UpdateCheck.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace zv::xq
{

class ParameterWriteBack;

// Thread safety: the state tree, the undo manager and the plug-in's listener lists are touched only
// under stateLock, on whatever thread calls (the window on the message thread, a host's state
// calls, construction and deletion on a thread of the host's): the entry points below take it
// themselves; the members it guards are reached only by the product, which takes it first (see
// StateLock for its rules). No call waits for the message thread, and nothing reaches the host
// while the lock is held: a change of the tree moves the parameters, and tells the host, once the
// outermost hold ends. The audio thread reads only parameters and isSoftBypassed, and never takes
// the lock.
class IPlugin : public juce::AudioProcessor,
                public juce::ValueTree::Listener,
                public SettingsClient,
                public juce::ChangeBroadcaster,
                public UpdateCheck
{
public:
    // Editor-side listeners; they read what they need from the plug-in. Calls come on the
    // thread that changed the state, which may be a host thread, with stateLock held.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // abState, presetModified or a flag of the state may have changed.
        virtual void pluginStateFlagsChanged() = 0;
        // A new state was installed.
        virtual void pluginStateLoaded() = 0;
    };

    // Wraps the A/B swap for the undo manager.
    class UndoableSymmetricFunction;

    // The state tree's own properties and child, and the name of the current preset when no
    // preset file is current.
    static const juce::Identifier presetCurrentProperty; // "preset_current"
    static const juce::Identifier softBypassProperty;    // "soft_bypass"
    static const juce::Identifier presetStateType;       // "preset_state"
    static constexpr const char* defaultPresetName = "Default Setting";
    static constexpr const char* presetFileExtension = ".zvp";

    // pluginName is the product's display name: the state tree's type, the preset folder's name
    // and, in lower case, the settings' product word.
    IPlugin(const BusesProperties& buses, const juce::String& pluginName);
    ~IPlugin() override;

    // Installs a state tree. replace (or a state not yet valid) makes newState itself the state
    // and clears the undo history; otherwise its properties and children are copied into the
    // existing state without undo, into the children already there where they match, so that
    // the undo history still reaches the state. resetAB makes the other A/B slot a copy of the
    // new state.
    // An invalid tree is ignored.
    void applyState(juce::ValueTree newState, bool resetAB, bool replace);

    // The host's blob: the state tree in JUCE's binary value-tree format, no header of its own.
    // A blob that is not a bounded, complete tree of this product's type is refused and leaves
    // the state, the undo history, the A/B slot and the current preset exactly as they were.
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // Tells the host once this thread releases stateLock, at once when it holds none: a host may
    // call back, or wait for another of its threads, from inside the notification. Hides
    // AudioProcessor's, so that every call in the plug-in's code goes this way.
    void updateHostDisplay(const ChangeDetails& details = ChangeDetails::getDefaultFlags());

    // Writes "soft_bypass" without undo, only when it changes (or is missing).
    void setSoftBypass(bool shouldBeBypassed);
    // Any thread, the audio thread too: lock-free, kept in step with "soft_bypass".
    bool isSoftBypassed() const noexcept { return softBypassOnAudioThread.load(); }

    // Writes the state, with parameter values not yet written back to it, into a preset file:
    // through a temporary file in the same folder (created if missing), so that a failed write
    // never leaves a damaged or missing preset. makeCurrent makes the file the current,
    // unmodified preset. False, with the file, the name and the flags as they were, on any
    // failure.
    bool savePreset(const juce::String& path, bool makeCurrent);
    // Installs a preset file as the state, replacing it and clearing the undo history; soft
    // bypass and the A/B slot stay. The file is outside input: one that is not a bounded,
    // complete tree of this product's type is refused (false) and changes nothing.
    bool loadPreset(const juce::String& path);
    // How many factory presets would replace a file in the preset folder that holds something
    // else: the user's own changes.
    int countFactoryPresetsReplacingChanges();
    // Copies the factory presets into the preset folder. A file that holds its factory content
    // already stays as it is; one that holds anything else is replaced only with replaceChanged.
    // Replacing the current preset's file makes "modified" compare with the new content.
    void restoreFactoryPresets(bool replaceChanged = true);
    // The maker's installed data on this platform (the install prefix's data folder, then the
    // maker): the factory presets and the manual live in it.
    juce::File getMakerDataFolder() const;
    // Where the installed factory presets are: "Factory Presets" in the maker's data folder,
    // then the plug-in's name without spaces.
    virtual juce::File getFactoryPresetFolder() const;
    // The preset name of a file: its path relative to the preset folder, without ".zvp".
    juce::String getPresetNameOf(const juce::File& presetFile);

    // A/B: the copy makes both sides the current sound; the swap exchanges the state with the
    // other side as one undoable transaction of its own. The host hears of a swap that exchanged
    // something, never of a copy: the other side is not part of what it stores.
    void copyStateToOther();
    void swapABState();

    // Null and duplicates are ignored.
    void addPluginListener(Listener* listener);
    void removePluginListener(Listener* listener);

    // The undo history as the window uses it, each under stateLock.
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    // Closes the current undo transaction, once the parameter values not yet written back are in
    // it: one drag stays one step.
    void beginNewTransaction();
    // Sends a change message whenever the undo history changes, and on every A/B operation; its
    // listeners are the window's (message thread).
    juce::ChangeBroadcaster& getUndoHistoryBroadcaster() noexcept { return undoManager; }
    // The current preset's name ("preset_current").
    juce::String getCurrentPresetName() const;

    // The product's flags in the "preset_state" child, created (without undo) by the first write.
    // Reading never changes the state, and an absent flag reads as a void var; writing the stored
    // value again changes nothing. Any thread but the audio thread.
    juce::var getPresetStateProperty(const juce::Identifier& name) const;
    void setPresetStateProperty(const juce::Identifier& name, const juce::var& value);

    // The file of a preset name (a path relative to the preset folder, "/"-separated, without
    // extension), or a default juce::File when the name does not stay inside the folder
    // (absolute, "..", a link leading out) or names no regular file there.
    static juce::File findPresetFile(const juce::String& presetFolder,
                                     const juce::String& presetName);

    // Called with a tree from the A/B slot or a preset file once it carries the current root
    // properties, before it is applied.
    virtual void prepareIncomingState(juce::ValueTree& incomingState);
    // Whoever changes the state tree holds stateLock.
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeRedirected(juce::ValueTree& tree) override;
    // A legacy XML blob (null when the blob held none that could be read safely); true when the
    // hook installed a state from it.
    virtual bool loadXmlState(const juce::XmlElement* xml);
    // Called by applyState with the tree it was given.
    virtual void stateWasApplied(juce::ValueTree appliedState) = 0;

    // The other A/B slot (invalid until the first reset) and the current preset's reference
    // tree (invalid until a preset is loaded or saved as current).
    juce::ValueTree getABOther() const;
    juce::ValueTree getPresetReference() const;

    const juce::Identifier stateType;

    mutable StateLock stateLock;

protected:
    // Under stateLock.
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState valueTreeState;

private:
    juce::ListenerList<Listener> pluginListeners;
    juce::ValueTree abOther;

public:
    std::atomic<int> abState{0}; // 0 A and B equal, 1 A active, 2 B active, any thread

private:
    juce::ValueTree presetState;

protected:
    juce::CachedValue<juce::String> presetCurrent; // under stateLock

public:
    std::atomic<bool> presetModified{false}; // any thread

protected:
    // Under stateLock; the audio thread reads isSoftBypassed.
    juce::CachedValue<bool> softBypass;

    // A product's destructor calls this first, without stateLock, so that nothing on the message
    // thread runs into the instance while it is taken apart (a host may delete it on any thread).
    void detachFromMessageThread();

private:
    // The guarded members for tests that set up or inspect a state directly: it holds stateLock
    // while it hands them out. Defined by the tests alone.
    friend class GuardedState;

    // A parameter's child of the state tree changed, was added or came with a new tree: the
    // value-tree state would move the parameter at once, and tell the host with the lock held.
    // Its copy of the value is set first, so that it does not, and the parameter follows once the
    // lock is released.
    void holdParameterMove(const juce::ValueTree& child);
    // Moves the parameters held above to their values in the tree, telling the host and the
    // parameters' listeners (after an installed state, of every parameter's value). Run once the
    // outermost hold ends; takes the lock only to read the tree.
    void bringParametersToState();

    // The swap itself, run on perform, undo and redo.
    void exchangeWithOther();
    bool sidesAreEqual() const;
    // The name goes into the state and into the reference tree alike, so that coming back to
    // the preset's sound reads as unmodified again.
    void makePresetCurrent(const juce::File& presetFile, juce::ValueTree referenceState);
    void resetABComparison();
    // Each factory preset with the file it would become in the preset folder.
    struct FactoryCopy
    {
        juce::File source, target;
        bool present; // the target exists as a file
        bool changed; // and holds something else
    };
    std::vector<FactoryCopy> listFactoryCopies();
    void updatePresetModified();
    // The file of the tree's current preset; falls back to the default name in the tree when
    // there is none.
    juce::File settlePresetName(juce::ValueTree& tree);
    void updateSoftBypassMirror();

    std::atomic<bool> softBypassOnAudioThread{false};
    // What bringParametersToState is to do once the outermost hold ends: the parameters whose
    // values the tree changed, and whether every value is to be announced (a state was
    // installed). Under stateLock.
    std::vector<juce::RangedAudioParameter*> heldParameters;
    bool announceAllParameters = false;
    // Started by the first installed state, detached by the destructor (it is deleted where no
    // tick can run).
    ParameterWriteBack* parameterWriteBack = nullptr;

    JUCE_DECLARE_NON_COPYABLE(IPlugin)
};

} // namespace zv::xq
