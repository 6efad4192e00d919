#include "core/LinkWatcher.h"

namespace zv::xq::corvane::v1
{
namespace
{
// The watcher reads the state tree and moves parameters with their listeners: only the message
// thread may do that. A host's automation arriving on its audio thread moves nothing. Gestures
// come from the window, never from the audio thread.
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

    const StateLock::ScopedLock lock(processor.stateLock);
    processor.valueTreeState.state.addListener(this);
    readLinkFlags();
}

CorvaneProcessor::LinkWatcher::~LinkWatcher()
{
    {
        const StateLock::ScopedLock lock(processor.stateLock);
        processor.valueTreeState.state.removeListener(this);
    }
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
    return linkFlags[static_cast<std::size_t>(column)].load();
}

void CorvaneProcessor::LinkWatcher::readLinkFlags()
{
    for (int column = 0; column < numColumns; ++column)
    {
        const auto index = static_cast<std::size_t>(column);
        linkFlags[index] =
            static_cast<bool>(processor.getPresetStateProperty(linkProperties[index]));
    }
}

void CorvaneProcessor::LinkWatcher::valueTreePropertyChanged(juce::ValueTree& tree,
                                                             const juce::Identifier&)
{
    if (tree.hasType(presetStateType))
        readLinkFlags();
}

void CorvaneProcessor::LinkWatcher::valueTreeChildAdded(juce::ValueTree&, juce::ValueTree& child)
{
    if (child.hasType(presetStateType))
        readLinkFlags();
}

void CorvaneProcessor::LinkWatcher::valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree& child,
                                                          int)
{
    if (child.hasType(presetStateType))
        readLinkFlags();
}

void CorvaneProcessor::LinkWatcher::valueTreeRedirected(juce::ValueTree&)
{
    readLinkFlags();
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
    gestureThread = juce::Thread::getCurrentThreadId();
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
    if (gestureIsStarting)
        gestureThread = juce::Thread::getCurrentThreadId();
    gestureFlags[static_cast<std::size_t>(parameterIndex)] = gestureIsStarting;
    // The gestures opened on the other members stay open: the editor ends them all at once.
    if (!gestureIsStarting)
        return;

    const auto [row, column] = placeOf(parameterIndex);
    if (row < 0 || !isLinked(column))
        return;
    if (activeColumn == noColumn)
        activeColumn = column;

    // Only the members that can move get a gesture: a host in touch or latch mode writes every
    // parameter with an open gesture, which would flatten the automation of unlinked columns.
    // The flag goes up before the gesture begins: beginChangeGesture calls back here, and the
    // inner call then skips every member already begun, so each gets one gesture.
    const auto& members = linkRows[static_cast<std::size_t>(row)];
    for (int other = 0; other < numLinkedColumns; ++other)
    {
        const int member = members[static_cast<std::size_t>(other)];
        if (member == emptyPlace || gestureFlags[static_cast<std::size_t>(member)] ||
            !isLinked(other))
            continue;
        gestureFlags[static_cast<std::size_t>(member)] = true;
        if (auto* parameter = parameterAt(member))
            parameter->beginChangeGesture();
    }
}

void CorvaneProcessor::LinkWatcher::stateInstalled()
{
    activeColumn = noColumn;
}

std::pair<int, int> CorvaneProcessor::LinkWatcher::placeOf(int key) const
{
    for (int row = 0; row < numRows; ++row)
        for (int column = 0; column < numLinkedColumns; ++column)
            if (linkRows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] == key)
                return {row, column};
    return {-1, -1};
}

void CorvaneProcessor::LinkWatcher::parameterValueChanged(int parameterIndex, float newValue)
{
    // A host's automation, on its audio thread, stops at one of the first two tests, neither of
    // which takes a lock: most often no gesture is open; during a drag, it is not the message
    // thread's change.
    if (parameterIndex < 0 || parameterIndex >= numParameters ||
        !gestureFlags[static_cast<std::size_t>(parameterIndex)].load(std::memory_order_relaxed) ||
        juce::Thread::getCurrentThreadId() != gestureThread.load(std::memory_order_relaxed))
        return;
    const auto [row, column] = placeOf(parameterIndex);
    if (row < 0 || column != activeColumn || !isLinked(column))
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

    const auto& members = linkRows[static_cast<std::size_t>(row)];
    for (int other = 0; other < numLinkedColumns; ++other)
    {
        const int member = members[static_cast<std::size_t>(other)];
        if (other == activeColumn || !isLinked(other) || member == emptyPlace)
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
