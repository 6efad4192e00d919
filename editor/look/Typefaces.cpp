/*
 * Loads the embedded bold sans-serif face from the binary data, and counts every construction in a
 * process-wide atomic counter that tests read.
 */
#include "editor/look/Typefaces.h"

#include "BinaryData.h"

#include <atomic>

namespace zv::xq
{

namespace
{
std::atomic<int> constructions{0};
}

Typefaces::Typefaces()
    : sansBold(juce::Typeface::createSystemTypefaceFor(BinaryData::sans_bold_otf,
                                                       BinaryData::sans_bold_otfSize))
{
    ++constructions;
}

Typefaces::~Typefaces() = default;

int Typefaces::constructionCount()
{
    return constructions.load();
}

} // namespace zv::xq
