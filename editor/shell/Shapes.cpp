/*
 * Builds the two arrow drawables as open three-point paths stroked in white, each constructor
 * passing its start, tip and end within a 10 × 20 box.
 */
#include "editor/shell/Shapes.h"

#include "editor/look/Palette.h"

namespace zv::xq::Shapes
{
namespace
{
// The path stays open, so it draws as two strokes, not a filled triangle.
void setChevron(juce::DrawablePath& drawable, juce::Point<float> start, juce::Point<float> tip,
                juce::Point<float> end)
{
    juce::Path path;
    path.startNewSubPath(start);
    path.lineTo(tip);
    path.lineTo(end);
    drawable.setPath(path);
    drawable.setStrokeThickness(4.0f);
    drawable.setStrokeFill(juce::FillType(juce::Colour(colours::white)));
}
} // namespace

LeftArrow::LeftArrow()
{
    setChevron(*this, {10.0f, 0.0f}, {0.0f, 10.0f}, {10.0f, 20.0f});
}

RightArrow::RightArrow()
{
    setChevron(*this, {0.0f, 0.0f}, {10.0f, 10.0f}, {0.0f, 20.0f});
}

} // namespace zv::xq::Shapes
