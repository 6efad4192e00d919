#include "render/RenderOptions.h"

#include "core/PlainDecimal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace zv::corvane::tools
{
using zv::xq::corvane::v1::findParameter;
using zv::xq::corvane::v1::ParameterDefinition;
using zv::xq::corvane::v1::parameterDefinitions;
using zv::xq::corvane::v1::snapToInterval;

namespace
{
bool parse_number(const std::string& text, double& value)
{
    // strtod alone would take hexadecimal, "inf", "nan" and leading blanks.
    const auto number = zv::xq::plainDecimalValue(
        juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
    if (number)
        value = *number;
    return number.has_value();
}

bool parse_integer(const std::string& text, long min, long max, int& value)
{
    double v = 0.0;
    if (!parse_number(text, v) || v != std::floor(v) || v < static_cast<double>(min)
        || v > static_cast<double>(max))
        return false;
    value = static_cast<int>(v);
    return true;
}

// As the plug-in shows it: whole steps without decimals, 0.1 steps with one.
std::string format_value(const ParameterDefinition& definition, float value)
{
    char text[32];
    if (definition.interval >= 1.0f)
        std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
    else if (definition.interval > 0.0f)
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
    else
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string with_unit(const ParameterDefinition& definition, const std::string& value)
{
    return *definition.label != '\0' ? value + " " + definition.label : value;
}

std::string range_of(const ParameterDefinition& definition)
{
    return with_unit(definition, format_value(definition, definition.start) + " to "
                                     + format_value(definition, definition.end));
}

bool parse_parameter(const std::string& text, RenderOptions& options, std::string& error)
{
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
    {
        error = "--param needs identifier=value, not '" + text + "'";
        return false;
    }
    const std::string identifier = text.substr(0, equals);
    const std::string number = text.substr(equals + 1);
    const ParameterDefinition* definition = findParameter(identifier);
    if (definition == nullptr)
    {
        error = "unknown parameter '" + identifier + "'";
        return false;
    }
    double value = 0.0;
    if (!parse_number(number, value))
    {
        error = "--param " + identifier + " needs a number, not '" + number + "'";
        return false;
    }
    if (value < definition->start || value > definition->end)
    {
        error = identifier + " must be from " + range_of(*definition) + ", not '" + number + "'";
        return false;
    }
    const auto key = static_cast<std::size_t>(definition->key);
    // A second value would silently win, as for any other option.
    if (options.parameterGiven[key])
    {
        error = "--param " + identifier + " may be given once";
        return false;
    }
    options.parameters[key] = snapToInterval(*definition, static_cast<float>(value));
    options.parameterGiven[key] = true;
    return true;
}
} // namespace

std::string RenderOptions::usage()
{
    return "usage: corvane-render [options] INPUT OUTPUT.wav\n"
           "  INPUT               an audio file (WAV, AIFF, FLAC, Ogg Vorbis), or\n"
           "                      gen:sine[:HZ] | gen:sweep | gen:bassline | gen:silence\n"
           "  --seconds S         length of a generated input (default 10)\n"
           "  --rate R            sample rate of a generated input (default 48000)\n"
           "  --channels C        channels of a generated input (default 2)\n"
           "  --block N           host block size (default 512)\n"
           "  --raw               keep the plug-in latency (output has the input's length);\n"
           "                      default: time-aligned with the input\n"
           "  --param ID=VALUE    set a parameter in its plain unit (Hz, dB, percent), e.g.\n"
           "                      --param sub_gain_dB_A=-6; repeatable; applied after --preset\n"
           "  --preset FILE.zvp   load a preset file (as saved by the plug-in) before rendering\n"
           "  --bypass            render with the effect bypassed\n"
           "  --list-params       the parameters with their ranges and defaults\n"
           "  -h, --help          this text\n";
}

std::optional<RenderOptions> RenderOptions::parse(const std::vector<std::string>& args,
                                                  std::string& error)
{
    RenderOptions options;
    std::vector<std::string> positional;
    std::vector<std::string> seen;

    for (std::size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        // Every option but --param sets one thing: a second one would silently win.
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0 && arg != "--param")
        {
            if (std::find(seen.begin(), seen.end(), arg) != seen.end())
            {
                error = arg + " may be given once";
                return std::nullopt;
            }
            seen.push_back(arg);
        }
        auto value = [&](const char* name) -> const std::string* {
            if (i + 1 >= args.size())
            {
                error = std::string("option ") + name + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };

        if (arg == "-h" || arg == "--help")
        {
            options.help = true;
            return options;
        }
        if (arg == "--list-params")
        {
            options.listParameters = true;
            return options;
        }
        if (arg == "--raw")
        {
            options.raw = true;
        }
        else if (arg == "--bypass")
        {
            options.bypass = true;
        }
        else if (arg == "--param")
        {
            const std::string* v = value("--param");
            if (v == nullptr || !parse_parameter(*v, options, error))
                return std::nullopt;
        }
        else if (arg == "--preset")
        {
            const std::string* v = value("--preset");
            if (v == nullptr)
                return std::nullopt;
            if (v->empty())
            {
                error = "--preset needs a file";
                return std::nullopt;
            }
            options.preset = *v;
        }
        else if (arg == "--seconds")
        {
            const std::string* v = value("--seconds");
            if (v == nullptr)
                return std::nullopt;
            if (!parse_number(*v, options.seconds) || options.seconds <= 0.0 || options.seconds > 3600.0)
            {
                error = "--seconds must be a number above 0 and at most 3600, not '" + *v + "'";
                return std::nullopt;
            }
        }
        else if (arg == "--rate")
        {
            const std::string* v = value("--rate");
            if (v == nullptr)
                return std::nullopt;
            if (!parse_integer(*v, 1, std::numeric_limits<int>::max(), options.sample_rate))
            {
                error = "--rate must be a whole number of Hz, not '" + *v + "'";
                return std::nullopt;
            }
        }
        else if (arg == "--channels")
        {
            const std::string* v = value("--channels");
            if (v == nullptr)
                return std::nullopt;
            if (!parse_integer(*v, 1, 1024, options.channels))
            {
                error = "--channels must be a whole number from 1 up, not '" + *v + "'";
                return std::nullopt;
            }
        }
        else if (arg == "--block")
        {
            const std::string* v = value("--block");
            if (v == nullptr)
                return std::nullopt;
            if (!parse_integer(*v, 1, 1 << 20, options.block_size))
            {
                error = "--block must be a whole number from 1 to 1048576, not '" + *v + "'";
                return std::nullopt;
            }
        }
        else if (arg.size() > 1 && arg[0] == '-')
        {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        }
        else
        {
            positional.push_back(arg);
        }
    }

    if (positional.size() != 2)
    {
        error = positional.size() < 2 ? "need an INPUT and an OUTPUT.wav"
                                      : "too many arguments: '" + positional[2] + "'";
        return std::nullopt;
    }
    options.input = positional[0];
    options.output = positional[1];
    return options;
}

std::string RenderOptions::parameterList()
{
    std::string list;
    for (const ParameterDefinition& d : parameterDefinitions())
    {
        std::string line = d.identifier;
        line.resize(std::max<std::size_t>(line.size() + 2, 26), ' ');
        line += range_of(d) + ", default " + format_value(d, d.defaultValue);
        if (d.interval == 0.0f)
            line += ", continuous";
        list += line + "\n";
    }
    return list;
}

std::string RenderOptions::parameterSummary(const zv::xq::corvane::v1::ParameterValues& values) const
{
    std::string summary;
    for (const ParameterDefinition& d : parameterDefinitions())
    {
        const float value = values[static_cast<std::size_t>(d.key)];
        if (value == d.defaultValue)
            continue;
        summary += (summary.empty() ? "" : ", ") + std::string(d.identifier) + "="
                   + with_unit(d, format_value(d, value));
    }
    if (summary.empty())
        summary = "defaults";
    if (bypass)
        summary += ", bypass";
    return summary;
}

} // namespace zv::corvane::tools
