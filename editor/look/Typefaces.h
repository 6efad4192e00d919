// The embedded typefaces, made once per process and shared by every look and feel through a
// juce::SharedResourcePointer.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zv::xq
{

class Typefaces
{
public:
    Typefaces();
    ~Typefaces();

    // The bold sans-serif face the whole interface is set in. The other faces of the set are not
    // embedded: nothing in the product draws with them.
    juce::Typeface::Ptr sansBold;

    // How many sets this process has made, so that tests can see the data being read only once.
    static int constructionCount();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Typefaces)
};

} // namespace zv::xq
