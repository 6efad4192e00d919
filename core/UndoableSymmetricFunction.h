// An undoable step that is its own inverse (the A/B swap): undo and redo run it again.
#pragma once

#include "core/IPlugin.h"

#include <functional>

namespace zv::xq
{

class IPlugin::UndoableSymmetricFunction : public juce::UndoableAction
{
public:
    explicit UndoableSymmetricFunction(std::function<void()> step);

    // Runs the step; false (nothing recorded) for an empty one.
    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;
    // Never merged with another action: each swap is a step of its own.
    juce::UndoableAction* createCoalescedAction(juce::UndoableAction* nextAction) override;

private:
    std::function<void()> function;
};

} // namespace zv::xq
