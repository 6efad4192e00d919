/*
 * An undoable action that runs one stored step for perform, undo and redo alike, and never merges
 * with a following action.
 */
#include "core/UndoableSymmetricFunction.h"

namespace zv::xq
{

IPlugin::UndoableSymmetricFunction::UndoableSymmetricFunction(std::function<void()> step)
    : function(std::move(step))
{
}

bool IPlugin::UndoableSymmetricFunction::perform()
{
    if (!function)
    {
        jassertfalse;
        return false;
    }
    function();
    return true;
}

bool IPlugin::UndoableSymmetricFunction::undo()
{
    return perform();
}

int IPlugin::UndoableSymmetricFunction::getSizeInUnits()
{
    // A fixed cost per swap for the undo manager's size accounting.
    return 48;
}

juce::UndoableAction*
IPlugin::UndoableSymmetricFunction::createCoalescedAction(juce::UndoableAction*)
{
    return nullptr;
}

} // namespace zv::xq
