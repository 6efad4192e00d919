// The level parameters' range: -100 dB (silence) to +12 dB, piecewise linear between nine
// breakpoints at equal normalised spacing, so that the upper part of the range gets most of the
// control travel. Faders draw their scale at the same breakpoints.
#pragma once

#include <juce_core/juce_core.h>

namespace zv::xq
{

class RangedB
{
public:
    // The one table of the process, built on first use; every range handed out refers to it.
    static const RangedB& getShared();

    // Start and end are the first and last breakpoints, the interval 0.1 dB. Each call builds a
    // new range; it and all its copies convert through this table.
    juce::NormalisableRange<float> createNormalisableRange() const;

    // Single precision, no allocation: called on every normalised read or write of a parameter,
    // on any thread.
    float convertFrom0To1(float proportion) const noexcept;
    float convertTo0To1(float decibels) const noexcept;

    const juce::Array<float>& getBreakpoints() const noexcept { return breakpoints; }

    RangedB(const RangedB&) = delete;
    RangedB& operator=(const RangedB&) = delete;

private:
    RangedB();

    juce::Array<float> breakpoints;
};

} // namespace zv::xq
