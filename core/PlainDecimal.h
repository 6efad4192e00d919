// Numbers from outside (stored states, typed text, the command line) are read only when they are
// plain decimals: an optional sign, digits with at most one point, an optional exponent, and
// nothing else. The readers behind it would also take "nan", "inf", hexadecimal, blanks or junk
// after the digits.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace zv::xq
{

bool isPlainDecimal(const juce::String& text);
// The value of a plain decimal that a double holds as a finite number; nothing otherwise.
std::optional<double> plainDecimalValue(const juce::String& text);

} // namespace zv::xq
