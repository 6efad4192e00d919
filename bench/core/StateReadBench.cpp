// A host's state restore, from the bytes to the installed state, for the states that cost most:
// the plug-in's own, the fullest one the state reader accepts, and the refused 170 000-property
// one that JUCE alone took seconds to read.
#include "core/CorvaneProcessor.h"
#include "core/StateReader.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TreeBytes.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace
{
using zv::xq::StateReader;

juce::MemoryBlock ownState()
{
    zv::xq::corvane::v1::CorvaneProcessor processor;
    for (int column = 0; column < 5; ++column)
        for (const char* flag : {"mute", "solo", "link"})
            processor.setPresetStateProperty(flag + juce::String(column), true);
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return state;
}

// The plug-in's state and as many nodes of as many properties as the reader takes, every name a
// new one and in falling order (JUCE keeps its names sorted: each new one goes first).
juce::MemoryBlock fullestAccepted()
{
    const auto own = ownState();
    juce::MemoryInputStream input(own, false);
    juce::MemoryBlock block;
    juce::MemoryOutputStream output(block, false);
    output.writeString(input.readString());
    const int numProperties = input.readCompressedInt();
    output.writeCompressedInt(numProperties);
    for (int i = 0; i < numProperties; ++i)
    {
        output.writeString(input.readString());
        const int size = input.readCompressedInt();
        output.writeCompressedInt(size);
        output.writeFromInputStream(input, size);
    }
    const int numChildren = input.readCompressedInt();
    const int extra = StateReader::maxNodes - 1 - numChildren;
    output.writeCompressedInt(numChildren + extra);
    output.writeFromInputStream(input, -1);
    int name = extra * StateReader::maxPropertiesPerNode;
    for (int child = 0; child < extra; ++child)
    {
        output.writeString("x");
        output.writeCompressedInt(StateReader::maxPropertiesPerNode);
        for (int p = 0; p < StateReader::maxPropertiesPerNode; ++p)
        {
            output.writeString("n" + std::to_string(--name));
            output.writeCompressedInt(0);
        }
        output.writeCompressedInt(0);
    }
    output.flush();
    return block;
}

enum Which
{
    own,
    fullest,
    manyProperties
};

juce::MemoryBlock stateFor(Which which)
{
    switch (which)
    {
    case own:
        return ownState();
    case fullest:
        return fullestAccepted();
    case manyProperties:
        return zv::test::withEmptyRootProperties(ownState(), 170000);
    }
    return {};
}

// A host reads a state once: the names JUCE pooled while reading it are dropped again, or every
// later read would find them there.
void forgetNames(benchmark::State& state)
{
    state.PauseTiming();
    juce::StringPool::getGlobalPool().garbageCollect();
    state.ResumeTiming();
}

void readOnly(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    zv::test::TemporaryHome home;
    const auto blob = stateFor(static_cast<Which>(state.range(0)));
    bool accepted = false;
    for (auto _ : state)
    {
        accepted = StateReader::readTree(blob.getData(), blob.getSize(), "Corvane").isValid();
        benchmark::DoNotOptimize(accepted);
        forgetNames(state);
    }
    state.counters["bytes"] = static_cast<double>(blob.getSize());
    state.counters["accepted"] = accepted ? 1 : 0;
}

void restore(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    zv::test::TemporaryHome home;
    const auto blob = stateFor(static_cast<Which>(state.range(0)));
    zv::xq::corvane::v1::CorvaneProcessor processor;
    for (auto _ : state)
    {
        processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
        forgetNames(state);
    }
    state.counters["bytes"] = static_cast<double>(blob.getSize());
}

// 0: the plug-in's own state with every flag set; 1: the fullest accepted; 2: 170 000 properties.
BENCHMARK(readOnly)->Name("state/read")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(restore)->Name("state/restore")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
} // namespace
