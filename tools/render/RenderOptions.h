// The command line of corvane-render.
#pragma once

#include "core/ParameterTable.h"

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
    // Plain values as the plug-in would store them: within range and snapped to the interval.
    zv::xq::corvane::v1::ParameterValues parameters = zv::xq::corvane::v1::defaultParameterValues();

    // Nothing and a one-line message in `error` when the arguments are not usable.
    static std::optional<RenderOptions> parse(const std::vector<std::string>& args, std::string& error);
    static std::string usage();
    // Every parameter with its range, default and unit, one a line.
    static std::string parameterList();
    // The parameters that differ from their defaults, and bypass: "defaults" when there are none.
    std::string parameterSummary() const;
};

} // namespace zv::corvane::tools
