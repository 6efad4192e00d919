/*
 * Checks text against a strict decimal grammar by walking its characters. Only text that passes is
 * parsed, with strtod, into a finite double.
 */
#include "core/PlainDecimal.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace zv::xq
{

bool isPlainDecimal(const juce::String& text)
{
    auto p = text.getCharPointer();
    const auto digits = [&p] {
        int count = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            ++count;
        return count;
    };
    if (*p == '-' || *p == '+')
        ++p;
    int mantissa = digits();
    if (*p == '.')
    {
        ++p;
        mantissa += digits();
    }
    // Digits are counted on both sides of the point, so ".5" and "5." pass, while ".", "-" and an
    // empty string fail.
    if (mantissa == 0)
        return false;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '-' || *p == '+')
            ++p;
        if (digits() == 0)
            return false;
    }
    return *p == 0;
}

std::optional<double> plainDecimalValue(const juce::String& text)
{
    if (!isPlainDecimal(text))
        return std::nullopt;
    char* end = nullptr;
    // errno is reset first so that an overflow such as "1e999", which strtod reports through
    // ERANGE, is rejected.
    errno = 0;
    const double value = std::strtod(text.toRawUTF8(), &end);
    if (errno != 0 || end == nullptr || *end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace zv::xq
