// The command line of corvane-render.
#pragma once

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

    // Nothing and a one-line message in `error` when the arguments are not usable.
    static std::optional<RenderOptions> parse(const std::vector<std::string>& args, std::string& error);
    static std::string usage();
};

} // namespace zv::corvane::tools
