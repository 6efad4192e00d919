#include "core/RangedB.h"

#include <algorithm>
#include <cmath>

namespace zv::xq
{

RangedB::RangedB() : breakpoints{-100.0f, -48.0f, -24.0f, -12.0f, -6.0f, -3.0f, 0.0f, 6.0f, 12.0f}
{
}

const RangedB& RangedB::getShared()
{
    static const RangedB shared;
    return shared;
}

juce::NormalisableRange<float> RangedB::createNormalisableRange() const
{
    const float start = breakpoints.getFirst();
    const float end = breakpoints.getLast();

    // The functions hold the table by pointer: copies of the range made much later (control
    // attachments, hosts' wrappers) still convert through the same curve.
    const RangedB* table = this;
    juce::NormalisableRange<float> range(
        start, end, [table](float, float, float p) { return table->convertFrom0To1(p); },
        [table](float, float, float v) { return table->convertTo0To1(v); });
    range.interval = 0.1f;
    return range;
}

float RangedB::convertFrom0To1(float proportion) const noexcept
{
    const int n = breakpoints.size();
    // The range clamps before calling, but a NaN passes its clamp and must not reach floor().
    const float p = proportion >= 0.0f ? std::min(proportion, 1.0f) : 0.0f;
    const float w = 1.0f / static_cast<float>(n - 1);
    const float x = p / w;
    const int i = static_cast<int>(std::floor(x));
    const float a = (i >= 0 && i < n) ? breakpoints.getUnchecked(i) : 0.0f;
    const float b = (i + 1 >= 0 && i + 1 < n) ? breakpoints.getUnchecked(i + 1) : 0.0f;
    return a + (x - static_cast<float>(i)) * (b - a);
}

float RangedB::convertTo0To1(float decibels) const noexcept
{
    const int n = breakpoints.size();
    const float* first = breakpoints.begin();
    const int i = static_cast<int>(std::lower_bound(first, first + n, decibels) - first);
    if (i == 0) // at or below the bottom, and NaN
        return 0.0f;
    if (i == n)
        return 1.0f;

    const float w = 1.0f / static_cast<float>(n - 1);
    const float below = breakpoints.getUnchecked(i - 1);
    const float above = breakpoints.getUnchecked(i);
    return ((decibels - below) / (above - below) + static_cast<float>(i - 1)) * w;
}

} // namespace zv::xq
