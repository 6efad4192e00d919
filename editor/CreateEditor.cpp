// The processor's editor. Until the product editor exists, JUCE's generic parameter editor
// stands in for it, so the plug-in can be used in a host.
#include "core/CorvaneProcessor.h"

namespace zv::xq::corvane::v1
{

juce::AudioProcessorEditor* CorvaneProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor(*this);
}

bool CorvaneProcessor::hasEditor() const
{
    return true;
}

} // namespace zv::xq::corvane::v1
