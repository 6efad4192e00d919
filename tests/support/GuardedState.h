// The plug-in's guarded members for tests that set up or inspect a state directly, reached with
// the state lock held as the plug-in's own code holds it: `guarded(plugin).valueTreeState` holds
// it for one full expression, a GuardedState of its own for its scope. What the hold changed
// reaches the parameters and the host when it ends.
#pragma once

#include "core/IPlugin.h"

namespace zv::xq
{

class GuardedState
{
public:
    explicit GuardedState(IPlugin& plugin)
        : lock(plugin.stateLock), undoManager(plugin.undoManager),
          valueTreeState(plugin.valueTreeState), presetCurrent(plugin.presetCurrent),
          softBypass(plugin.softBypass)
    {
    }

    GuardedState(const GuardedState&) = delete;
    GuardedState& operator=(const GuardedState&) = delete;

private:
    const StateLock::ScopedLock lock;

public:
    juce::UndoManager& undoManager;
    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::CachedValue<juce::String>& presetCurrent;
    juce::CachedValue<bool>& softBypass;
};

} // namespace zv::xq

namespace zv::test
{

inline zv::xq::GuardedState guarded(zv::xq::IPlugin& plugin)
{
    return zv::xq::GuardedState(plugin);
}

} // namespace zv::test
