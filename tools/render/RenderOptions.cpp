/*
 * Turns the command line into a RenderOptions and builds the texts the tool prints: the usage, the
 * parameter table and the summary of the values a render ran with. parse walks the arguments once.
 * It refuses a repeated option and reads each option's value through a lambda that steps past it,
 * then requires exactly two positionals. Every number goes through parse_number, so all options
 * accept the same decimal forms. The parameter texts share format_value, unit_of and range_of, so
 * the table, the error messages and the summary all show a value the same way.
 */
#include "render/RenderOptions.h"

#include "core/PlainDecimal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

namespace zv::corvane::tools
{
using zv::xq::corvane::v1::findParameter;
using zv::xq::corvane::v1::ParameterDefinition;
using zv::xq::corvane::v1::parameterDefinitions;
using zv::xq::corvane::v1::snapToInterval;

namespace
{
// On failure `value` is left as it was; the text goes through juce::String because
// plainDecimalValue takes one.
bool parse_number(const std::string& text, double& value)
{
    // strtod alone would take hexadecimal, "inf", "nan" and leading blanks.
    const auto number = zv::xq::plainDecimalValue(
        juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
    if (number)
        value = *number;
    return number.has_value();
}

// Checked as a double before the cast: 2.5 fails the floor test and 0 fails a minimum of 1. Every
// caller's bounds lie within int, so the cast cannot overflow.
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
    // With an interval of 1, -6 shows as "-6"; with 0.1 it shows as "-6.0"; with no interval, %g
    // prints the shortest form, so 12.5 shows as "12.5".
    if (definition.interval >= 1.0f)
        std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
    else if (definition.interval > 0.0f)
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
    else
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// The levels of the LFE channel carry no label in the host, but they are decibels all the same.
std::string unit_of(const ParameterDefinition& definition)
{
    // label is a C string; an empty one falls back to "dB" for a decibel range and to no unit
    // otherwise.
    if (*definition.label != '\0')
        return definition.label;
    return definition.decibelRange ? "dB" : "";
}

std::string with_unit(const ParameterDefinition& definition, const std::string& value)
{
    const std::string unit = unit_of(definition);
    // Without a unit no trailing space is added, so a unitless 50 reads "50".
    return unit.empty() ? value : value + " " + unit;
}

std::string range_of(const ParameterDefinition& definition)
{
    // For a definition from -100 to 0 in 0.1 steps with unit dB, this gives "-100.0 to 0.0 dB".
    return with_unit(definition, format_value(definition, definition.start) + " to "
                                     + format_value(definition, definition.end));
}

bool parse_parameter(const std::string& text, RenderOptions& options, std::string& error)
{
    // Split at the first '='; equals == 0 refuses "=5", which has an empty identifier. Anything
    // after a second '=' stays in the number, and parse_number then refuses it.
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
    // Checked against the range before snapping, so an out-of-range value is refused rather than
    // clamped.
    if (value < definition->start || value > definition->end)
    {
        error = identifier + " must be from " + range_of(*definition) + ", not '" + number + "'";
        return false;
    }
    // parameterGiven records which entries of `parameters` were given; the others keep their
    // defaults, and render sets only the given ones.
    const auto key = static_cast<std::size_t>(definition->key);
    // A second value would silently win, as for any other option.
    if (options.parameterGiven[key])
    {
        error = "--param " + identifier + " may be given once";
        return false;
    }
    // Stored after snapping to the definition's interval, so the stored value is the one the
    // plug-in would hold.
    options.parameters[key] = snapToInterval(*definition, static_cast<float>(value));
    options.parameterGiven[key] = true;
    return true;
}
} // namespace

std::string RenderOptions::usage()
{
    return "usage: corvane-render [options] INPUT OUTPUT.wav\n"
           "  INPUT               an audio file (WAV, AIFF, FLAC, Ogg Vorbis), or a generated\n"
           "                      signal: gen:sine[:HZ] | gen:sweep | gen:bassline | gen:silence\n"
           "  --seconds S         length of a generated signal, at most 3600 (default 10)\n"
           "  --rate R            sample rate of a generated signal (default 48000)\n"
           "  --channels C        channels of a generated signal (default 2)\n"
           "  --block N           host block size (default 512)\n"
           "  --raw               keep the plug-in latency (output has the input's length);\n"
           "                      default: time-aligned with the input\n"
           "  --param ID=VALUE    set a parameter in its plain unit (Hz, dB, percent), e.g.\n"
           "                      --param sub_gain_dB_A=-6; repeatable; applied after --preset\n"
           "  --preset FILE.zvp   load a preset file (as saved by the plug-in) before rendering\n"
           "  --bypass            render with the effect bypassed\n"
           "  --list-params       the parameters, column by column, with ranges and defaults\n"
           "  -h, --help          this text\n";
}

std::optional<RenderOptions> RenderOptions::parse(const std::vector<std::string>& args,
                                                  std::string& error)
{
    RenderOptions options;
    std::vector<std::string> positional;
    // Each option already met, except --param, which may repeat.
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
        // Returns the following argument and moves i past it, so the loop does not read that
        // argument again as an option. It returns nullptr with a message when the option is the
        // last argument. A value such as "-5" after --seconds is taken as the value and then
        // refused by the range check.
        auto value = [&](const char* name) -> const std::string* {
            if (i + 1 >= args.size())
            {
                error = std::string("option ") + name + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };

        // Returns at once: later arguments go unchecked, even an unknown option or missing
        // positionals, but an error from an earlier argument has already returned.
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
            // render treats an empty preset path as no preset, so an empty value here would load
            // nothing without saying so.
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
            // Only the form is checked here: any whole number of Hz from 1 up, whatever rates the
            // plug-in supports.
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
            // 1 << 20 is 1048576, the limit named in the message.
            if (!parse_integer(*v, 1, 1 << 20, options.block_size))
            {
                error = "--block must be a whole number from 1 to 1048576, not '" + *v + "'";
                return std::nullopt;
            }
        }
        else if (arg.size() > 1 && arg[0] == '-')
        {
            // A lone "-" is shorter than two characters and becomes a positional; a bare "--" ends
            // up here as an unknown option.
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        }
        else
        {
            positional.push_back(arg);
        }
    }

    // Order matters: the first positional is the input and the second the output. When there are
    // more than two, the third is named in the message.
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
    using namespace zv::xq::corvane::v1;
    struct Row
    {
        int key;
        std::string control;
    };
    struct Group
    {
        const char* title;
        std::vector<Row> rows;
    };

    // In the window's order, column by column, as the manual's table.
    std::vector<Group> groups{
        {"SUB, THUMP and PUNCH",
         {{subLowestFreq, "lowest frequency"},
          {subXoverA, "crossover 1"},
          {subXoverB, "crossover 2"},
          {subXoverC, "crossover 3"}}},
        {"SATURATION",
         {{satGain, "fader"}, {satDrive, "DRIVE"}, {satColor, "COLOR"}, {satLowpass, "LOW PASS"}}},
        {"ORIGINAL and OUTPUT", {{originalGain, "ORIGINAL fader"}, {outputGain, "OUTPUT fader"}}},
        {"Mutes: 0 plays, any value above 0 mutes (the window sets 0 or 1)",
         {{subMuteA, "SUB \"M\""},
          {subMuteB, "THUMP \"M\""},
          {subMuteC, "PUNCH \"M\""},
          {satMute, "SATURATION \"M\""},
          {dryMute, "ORIGINAL \"M\""}}},
        {"Surround, in layouts with an LFE channel",
         {{lfeGain, "LFE fader"}, {lfePrePostSwitch, "PRE/POST"}}},
    };
    const char* subs[3] = {"SUB", "THUMP", "PUNCH"};
    // Each control of the three sub bands is one row, holding that control's keys for SUB, THUMP
    // and PUNCH.
    const std::pair<const char*, std::array<int, 3>> subRows[] = {
        {"fader", {subGainA, subGainB, subGainC}},
        {"DRIVE", {subDriveA, subDriveB, subDriveC}},
        {"DYNAMICS", {subDynamicsA, subDynamicsB, subDynamicsC}},
        {"ATTACK", {subAttackA, subAttackB, subAttackC}},
        {"DECAY", {subBodyA, subBodyB, subBodyC}}};
    // Loops by control, then by band, so the rows run SUB fader, THUMP fader, PUNCH fader, SUB
    // DRIVE and so on, after the four frequency rows of the first group.
    for (const auto& [control, keys] : subRows)
        for (std::size_t sub = 0; sub < 3; ++sub)
            groups[0].rows.push_back({keys[sub], std::string(subs[sub]) + " " + control});
    // The weight keys are taken as consecutive from lfeMix1, so channel 3 uses lfeMix1 + 2. The
    // rows go into the last group, the surround one.
    for (int channel = 1; channel <= numChannelWeights; ++channel)
        groups.back().rows.push_back(
            {lfeMix1 + channel - 1, "weight of channel " + std::to_string(channel)});

    // Each column starts at its place, or two spaces after a longer entry before it.
    const auto padded = [](std::string text, std::size_t column)
    {
        // Pads to the column, but always leaves at least two spaces: an 18-character text becomes
        // 20 characters, and a 19-character text becomes 21.
        text.resize(std::max(text.size() + 2, column), ' ');
        return text;
    };
    std::string list;
    for (const Group& group : groups)
    {
        list += std::string(group.title) + "\n";
        for (const Row& row : group.rows)
        {
            const ParameterDefinition& d =
                parameterDefinitions()[static_cast<std::size_t>(row.key)];
            // The identifier is indented two spaces, the control name starts at column 20 and the
            // range at column 42.
            std::string line =
                padded(padded("  " + std::string(d.identifier), 20) + row.control, 42);
            // The switch shows what its two values mean instead of a numeric range.
            if (row.key == lfePrePostSwitch)
                line += "0 (PRE) or 1 (POST)";
            else
                line += range_of(d);
            line += ", default " + with_unit(d, format_value(d, d.defaultValue));
            if (row.key == satLowpass)
                line += ", continuous";
            list += line + "\n";
        }
    }
    return list + "Levels at -100.0 dB are off (-inf in the window).\n";
}

std::string RenderOptions::parameterSummary(const zv::xq::corvane::v1::ParameterValues& values) const
{
    std::string summary;
    for (const ParameterDefinition& d : parameterDefinitions())
    {
        const float value = values[static_cast<std::size_t>(d.key)];
        // Exact float comparison with the default: a value set equal to its default is left out,
        // just as an unset one.
        if (value == d.defaultValue)
            continue;
        // The first entry gets no leading separator, so the result reads as "a=…, b=…".
        summary += (summary.empty() ? "" : ", ") + std::string(d.identifier) + "="
                   + with_unit(d, format_value(d, value));
    }
    if (summary.empty())
        summary = "defaults";
    // Bypass is appended even when nothing else differs, giving "defaults, bypass".
    if (bypass)
        summary += ", bypass";
    return summary;
}

} // namespace zv::corvane::tools
