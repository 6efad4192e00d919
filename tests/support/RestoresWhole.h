// What the host stores of an instance restores, unchanged, into a fresh one: after threads have
// raced over it, the state is still whole.
#pragma once

#include "core/CorvaneProcessor.h"

#include <gtest/gtest.h>

namespace zv::test
{

inline void expectRestoresWhole(zv::xq::corvane::v1::CorvaneProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    zv::xq::corvane::v1::CorvaneProcessor fresh;
    fresh.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    juce::MemoryBlock restored;
    fresh.getStateInformation(restored);
    EXPECT_TRUE(juce::ValueTree::readFromData(restored.getData(), restored.getSize())
                    .isEquivalentTo(juce::ValueTree::readFromData(blob.getData(), blob.getSize())));
}

} // namespace zv::test
