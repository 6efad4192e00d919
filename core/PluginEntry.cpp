// What the plug-in wrappers call to create an instance.
#include "core/CorvaneProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new zv::xq::corvane::v1::CorvaneProcessor();
}
