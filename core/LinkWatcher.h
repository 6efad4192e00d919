// Linked columns: while a control of a linked column moves, the same row's control of every other
// linked column moves by the same amount of plain value (dB for the level row, percent for the
// others), each follower stopping at its range ends without losing its distance.
#pragma once

#include "core/CorvaneProcessor.h"

#include <array>
#include <atomic>
#include <utility>

namespace zv::xq::corvane::v1
{

class CorvaneProcessor::LinkWatcher : public juce::AudioProcessorParameter::Listener,
                                      private juce::ValueTree::Listener
{
public:
    // Columns: 0 sub A, 1 sub B, 2 sub C, 3 saturation, 4 original.
    static constexpr int numColumns = 5;
    static constexpr int noColumn = 5;
    static constexpr int numLinkedColumns = 4; // the original column has no linkable control
    static constexpr int numRows = 5;          // level, drive, dynamics, body, attack
    static constexpr int numKeys = 89;
    static constexpr int emptyPlace = numKeys; // a row without a member in that column

    // Registers on the 16 linkable parameters; the processor's parameters must exist.
    explicit LinkWatcher(CorvaneProcessor& owner);
    ~LinkWatcher() override;

    // The "link" flags of the preset state; a missing flag reads as not linked. Lock-free: read
    // inside parameter callbacks, where taking the state lock could deadlock.
    bool isLinked(int column) const;
    // Written without undo; unlinking the active column leaves no column active.
    void setLinked(int column, bool linked);
    // Called when a control of a linked column is pressed: later moves are measured from the
    // positions of this moment.
    void captureReferences(int column);
    // Ends every gesture that a control or this watcher opened, in ascending key order.
    void endAllGestures();
    // A new state was installed (host restore, preset, A/B swap or its undo): no column is being
    // dragged any more, whatever was captured before.
    void stateInstalled();

    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;

    CorvaneProcessor& processor;
    // Atomic, as a host's automation reads them on its audio thread.
    std::atomic<int> activeColumn{noColumn};
    std::array<std::atomic<bool>, numKeys> gestureFlags{};
    std::array<float, numKeys> referencePositions{};
    std::array<float, numKeys> positionOffsets{};
    std::array<std::array<int, numLinkedColumns>, numRows> linkRows;

private:
    // Keeps the link flags' copy in step with the state tree, on the thread that changes it.
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeRedirected(juce::ValueTree& tree) override;
    void readLinkFlags();

    // Row and column of a linkable key in linkRows, or -1 and -1.
    std::pair<int, int> placeOf(int key) const;
    // The linear place of the parameter's plain value in its range, 0 to 1.
    float positionOf(int key) const;
    juce::RangedAudioParameter* parameterAt(int key) const;

    std::array<juce::Identifier, numColumns> linkProperties;
    std::array<std::atomic<bool>, numColumns> linkFlags{};
    // The message thread as of the last gesture it opened: a value change on any other thread is
    // a host's, told apart without asking JUCE, whose answer takes a lock.
    std::atomic<juce::Thread::ThreadID> gestureThread{nullptr};

    JUCE_DECLARE_NON_COPYABLE(LinkWatcher)
};

} // namespace zv::xq::corvane::v1
