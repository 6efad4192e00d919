#include "core/LinkWatcher.h"

#include <algorithm>

namespace zv::xq::corvane::v1
{
namespace
{
// The column of a linkable key, or -1.
int columnOf(int key)
{
    switch (key)
    {
    case subGainA:
    case subDriveA:
    case subDynamicsA:
    case subBodyA:
    case subAttackA:
        return 0;
    case subGainB:
    case subDriveB:
    case subDynamicsB:
    case subBodyB:
    case subAttackB:
        return 1;
    case subGainC:
    case subDriveC:
    case subDynamicsC:
    case subBodyC:
    case subAttackC:
        return 2;
    case satGain:
        return 3;
    default:
        return -1;
    }
}

// The watcher reads the state tree and moves parameters with their listeners: only the message
// thread may do that. A host's automation arriving on its audio thread moves nothing.
bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}
} // namespace

CorvaneProcessor::LinkWatcher::LinkWatcher(CorvaneProcessor& owner)
    : processor(owner), linkRows{{{subGainA, subGainB, subGainC, satGain},
                                  {subDriveA, subDriveB, subDriveC, emptyPlace},
                                  {subDynamicsA, subDynamicsB, subDynamicsC, emptyPlace},
                                  {subBodyA, subBodyB, subBodyC, emptyPlace},
                                  {subAttackA, subAttackB, subAttackC, emptyPlace}}}
{
    for (int column = 0; column < numColumns; ++column)
        linkProperties[static_cast<std::size_t>(column)] = "link" + juce::String(column);

    for (const auto& row : linkRows)
        for (const int key : row)
            if (key != emptyPlace)
                processor.parameterMap.at(key)->addListener(this);
}

CorvaneProcessor::LinkWatcher::~LinkWatcher()
{
    // A listener left behind would be called through a dangling pointer by any later change.
    for (const auto& row : linkRows)
        for (const int key : row)
            if (key != emptyPlace)
                if (const auto found = processor.parameterMap.find(key);
                    found != processor.parameterMap.end())
                    found->second->removeListener(this);
}

bool CorvaneProcessor::LinkWatcher::isLinked(int column) const
{
    if (column < 0 || column >= numColumns)
        return false;
    // Read without creating the flags' child: a read must not change the state.
    const auto flags = processor.valueTreeState.state.getChildWithName(IPlugin::presetStateType);
    return static_cast<bool>(flags.getProperty(linkProperties[static_cast<std::size_t>(column)]));
}

void CorvaneProcessor::LinkWatcher::setLinked(int column, bool linked)
{
    if (column < 0 || column >= numColumns)
        return;
    if (column == activeColumn && !linked)
        activeColumn = noColumn;
    processor.setPresetStateProperty(linkProperties[static_cast<std::size_t>(column)], linked);
}

void CorvaneProcessor::LinkWatcher::captureReferences(int column)
{
    activeColumn = column;
    for (int key = 0; key < numParameters; ++key)
    {
        referencePositions[static_cast<std::size_t>(key)] = positionOf(key);
        positionOffsets[static_cast<std::size_t>(key)] = 0.0f;
    }
}

void CorvaneProcessor::LinkWatcher::endAllGestures()
{
    for (int key = 0; key < numKeys; ++key)
    {
        auto& flag = gestureFlags[static_cast<std::size_t>(key)];
        if (!flag)
            continue;
        flag = false;
        if (auto* parameter = parameterAt(key))
            parameter->endChangeGesture();
    }
}

void CorvaneProcessor::LinkWatcher::parameterGestureChanged(int parameterIndex,
                                                            bool gestureIsStarting)
{
    if (parameterIndex < 0 || parameterIndex >= numParameters || !onMessageThread())
        return;
    gestureFlags[static_cast<std::size_t>(parameterIndex)] = gestureIsStarting;
    // The gestures opened on the other members stay open: the editor ends them all at once.
    if (!gestureIsStarting)
        return;

    const int column = columnOf(parameterIndex);
    if (column < 0)
        return;
    if (activeColumn == noColumn && isLinked(column))
        activeColumn = column;

    for (const auto& row : linkRows)
    {
        if (std::find(row.begin(), row.end(), parameterIndex) == row.end())
            continue;
        // The flag goes up before the gesture begins: beginChangeGesture calls back here, and
        // the inner call then skips every member already begun, so each gets one gesture.
        for (const int member : row)
        {
            if (member == emptyPlace || gestureFlags[static_cast<std::size_t>(member)])
                continue;
            gestureFlags[static_cast<std::size_t>(member)] = true;
            if (auto* parameter = parameterAt(member))
                parameter->beginChangeGesture();
        }
        return;
    }
}

void CorvaneProcessor::LinkWatcher::parameterValueChanged(int parameterIndex, float newValue)
{
    if (parameterIndex < 0 || parameterIndex >= numParameters ||
        !gestureFlags[static_cast<std::size_t>(parameterIndex)] ||
        columnOf(parameterIndex) != activeColumn || activeColumn == noColumn || !onMessageThread())
        return;

    auto* moved = parameterAt(parameterIndex);
    if (moved == nullptr)
        return;
    // Every member of a row shares this range.
    const auto& range = moved->getNormalisableRange();
    const float start = range.start;
    const float span = range.end - range.start;

    const auto index = static_cast<std::size_t>(parameterIndex);
    const float position = (range.convertFrom0to1(newValue) - start) / span;
    const float delta = position - (referencePositions[index] + positionOffsets[index]);
    positionOffsets[index] += delta;

    const auto row =
        std::find_if(linkRows.begin(), linkRows.end(),
                     [parameterIndex](const auto& r)
                     { return std::find(r.begin(), r.end(), parameterIndex) != r.end(); });
    if (row == linkRows.end())
        return;

    for (int column = 0; column < numLinkedColumns; ++column)
    {
        const int member = (*row)[static_cast<std::size_t>(column)];
        if (column == activeColumn || !isLinked(column) || member == emptyPlace)
            continue;
        const auto m = static_cast<std::size_t>(member);
        // The offset keeps growing while the follower is held at a range end, so that it comes
        // back to its captured distance when the moved control does.
        const float target =
            juce::jlimit(0.0f, 1.0f, referencePositions[m] + positionOffsets[m] + delta);
        const float normalised =
            juce::jlimit(0.0f, 1.0f, range.convertTo0to1(start + target * span));
        positionOffsets[m] += delta;

        if (auto* follower = parameterAt(member);
            follower != nullptr && follower->getValue() != normalised)
        {
            follower->setValue(normalised);
            follower->sendValueChangedMessageToListeners(normalised);
        }
    }
}

float CorvaneProcessor::LinkWatcher::positionOf(int key) const
{
    const auto* parameter = parameterAt(key);
    if (parameter == nullptr)
        return 0.0f;
    const auto& range = parameter->getNormalisableRange();
    return (range.convertFrom0to1(parameter->getValue()) - range.start) / (range.end - range.start);
}

juce::RangedAudioParameter* CorvaneProcessor::LinkWatcher::parameterAt(int key) const
{
    const auto& parameters = processor.getParameters();
    return key >= 0 && key < parameters.size()
               ? dynamic_cast<juce::RangedAudioParameter*>(parameters.getUnchecked(key))
               : nullptr;
}

} // namespace zv::xq::corvane::v1
