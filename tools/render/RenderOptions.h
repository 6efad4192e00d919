// The command line of corvane-render.
#pragma once

#include "core/ParameterTable.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zv::corvane::tools
{

struct RenderOptions
{
    std::string input;
    std::string output;
    double seconds = 10.0;
    int sample_rate = 48000;
    int channels = 2;
    int block_size = 512;
    bool raw = false;
    bool help = false;
    bool listParameters = false;
    bool bypass = false;
    // A preset file loaded into the plug-in before the --param values; empty for none.
    std::string preset;
    // Plain values as the plug-in would store them: within range and snapped to the interval.
    zv::xq::corvane::v1::ParameterValues parameters = zv::xq::corvane::v1::defaultParameterValues();
    // The parameters given with --param: only these are set over the preset.
    std::array<bool, zv::xq::corvane::v1::numParameters> parameterGiven{};

    // Nothing and a one-line message in `error` when the arguments are not usable.
    static std::optional<RenderOptions> parse(const std::vector<std::string>& args, std::string& error);
    static std::string usage();
    // Every parameter with its range, default and unit, one a line.
    static std::string parameterList();
    // The values that differ from the defaults, and bypass: "defaults" when there are none.
    std::string parameterSummary(const zv::xq::corvane::v1::ParameterValues& values) const;
};

} // namespace zv::corvane::tools
