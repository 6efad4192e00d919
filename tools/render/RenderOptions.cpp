#include "render/RenderOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace zv::corvane::tools
{
namespace
{
bool parse_number(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end != nullptr && *end == '\0' && std::isfinite(value);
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
           "  -h, --help          this text\n";
}

std::optional<RenderOptions> RenderOptions::parse(const std::vector<std::string>& args,
                                                  std::string& error)
{
    RenderOptions options;
    std::vector<std::string> positional;

    for (std::size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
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
        if (arg == "--raw")
        {
            options.raw = true;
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
            if (!parse_integer(*v, 1, 1000000, options.sample_rate))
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

} // namespace zv::corvane::tools
