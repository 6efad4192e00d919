/*
 * Paints the whole component in the colour fixed at construction.
 */
#include "editor/shell/Overlay.h"

namespace zv::xq
{

Overlay::Overlay(juce::Colour colour_) : colour(colour_)
{
}

void Overlay::paint(juce::Graphics& g)
{
    g.fillAll(colour);
}

} // namespace zv::xq
