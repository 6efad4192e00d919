// The processor in programs without a window (the tools, the core's tests): it offers no editor,
// and those programs link no window code.
#include "core/CorvaneProcessor.h"

namespace zv::xq::corvane::v1
{

juce::AudioProcessorEditor* CorvaneProcessor::createEditor()
{
    return nullptr;
}

bool CorvaneProcessor::hasEditor() const
{
    return false;
}

} // namespace zv::xq::corvane::v1
