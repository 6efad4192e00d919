// A block-based LV2 host that times Corvane against two plug-ins a user might pick instead (a
// waveshaping bass enhancer and an FFT loudness compensator) on the same audio in the same run:
// the plug-ins take turns block by block, and only the time inside each run() call counts.
//
//   corvane_lv2_bench [--seconds S] [--block N] [--rate R] [--passes P]
//
// The built Corvane bundle is loaded from the build tree; the others are found through LV2_PATH
// (or the system's LV2 folders).
#include "bench/lv2/Lv2Plugin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Stereo: a bass line with a weak fundamental, a kick on every beat, a snare on the off-beats,
// hi-hat noise and a noise floor.
std::vector<std::vector<float>> musicLike(double rate, double seconds)
{
    static const double notes[] = {41.20, 41.20, 49.00, 55.00, 43.65, 73.42, 65.41, 55.00};
    const auto length = static_cast<std::size_t>(seconds * rate);
    std::vector<std::vector<float>> out(2, std::vector<float>(length));
    std::mt19937 rng(19);
    std::uniform_real_distribution<double> white(-1.0, 1.0);
    const double beat = 0.5;
    for (std::size_t i = 0; i < length; ++i)
    {
        const double t = double(i) / rate;
        const double f = notes[static_cast<std::size_t>(t / 0.25) % 8];
        const double u = t - std::floor(t / 0.25) * 0.25;
        double bass = 0.04 * std::sin(2.0 * M_PI * f * u);
        for (int k = 2; k <= 9; ++k)
            bass += std::sin(2.0 * M_PI * f * k * u + 0.4 * k) / k;
        bass *= 0.25 * std::min(1.0, u / 0.005) * std::exp(-u / 0.35);
        const double b = std::fmod(t, beat);
        const double kick = 0.6 * std::exp(-b / 0.12) * std::sin(2.0 * M_PI * (45.0 * b + 2.4 * (1.0 - std::exp(-b / 0.04))));
        const double off = std::fmod(t + beat / 2.0, 2.0 * beat);
        const double snare = off < 0.2 ? 0.2 * std::exp(-off / 0.05) * white(rng) : 0.0;
        const double hat = 0.05 * std::exp(-std::fmod(t, beat / 4.0) / 0.02) * white(rng);
        for (std::size_t c = 0; c < 2; ++c)
            out[c][i] = static_cast<float>((1.0 - 0.1 * double(c)) * (bass + kick + snare) + hat * (c == 0 ? 1.0 : -0.7)
                                           + 0.003 * white(rng));
    }
    return out;
}

struct Candidate
{
    const char* label;
    const char* uri;
    std::map<std::string, float> controls;
    std::map<std::string, float> parameters;
};

double argument(int argc, char** argv, const char* name, double fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atof(argv[i + 1]);
    return fallback;
}
} // namespace

int main(int argc, char** argv)
{
    const double rate = argument(argc, argv, "--rate", 48000.0);
    const double seconds = argument(argc, argv, "--seconds", 30.0);
    const auto block = static_cast<std::uint32_t>(argument(argc, argv, "--block", 512.0));
    const int passes = static_cast<int>(argument(argc, argv, "--passes", 3.0));

    // The engine benchmark's musical settings: all three subs and the saturated band audible.
    const std::string corvane = "https://vandrell-audio.com/plugins/corvane";
    std::map<std::string, float> musical;
    for (const char* sub : {"A", "B", "C"})
    {
        musical[corvane + ":sub_gain_dB_" + sub] = -6.0f;
        musical[corvane + ":sub_drive_" + sub] = 30.0f;
    }
    musical[corvane + ":sat_gain_dB"] = -6.0f;
    musical[corvane + ":sat_drive"] = 40.0f;
    musical[corvane + ":sat_color"] = 50.0f;
    const std::vector<Candidate> candidates = {
        {"Corvane", corvane.c_str(), {}, musical},
        {"calf Bass Enhancer", "http://calf.sourceforge.net/plugins/BassEnhancer", {}, {}},
        {"lsp Loudness Compensator Stereo", "http://lsp-plug.in/plugins/lv2/loud_comp_stereo", {}, {}},
    };

    LilvWorld* world = lilv_world_new();
#ifdef CORVANE_LV2_BUNDLE
    {
        LilvNode* bundle = lilv_new_file_uri(world, nullptr, CORVANE_LV2_BUNDLE);
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
    }
#endif
    lilv_world_load_all(world);

    const auto audio = musicLike(rate, seconds);
    const std::size_t length = audio[0].size();
    std::vector<std::vector<double>> timings(candidates.size());
    std::vector<std::string> names(candidates.size());
    std::vector<double> outputEnergy(candidates.size(), 0.0);
    try
    {
        for (int pass = 0; pass < passes; ++pass)
        {
            std::vector<std::unique_ptr<zv::bench::Lv2Plugin>> plugins;
            for (const auto& c : candidates)
                plugins.push_back(std::make_unique<zv::bench::Lv2Plugin>(world, c.uri, rate, block, c.controls, c.parameters));
            std::vector<double> total(plugins.size(), 0.0);
            // Turn by turn on each block, so that all three meet the same machine conditions.
            for (std::size_t start = 0; start + block <= length; start += block)
                for (std::size_t p = 0; p < plugins.size(); ++p)
                {
                    auto& plugin = *plugins[p];
                    for (std::size_t c = 0; c < std::min<std::size_t>(2, plugin.numInputs()); ++c)
                        std::copy_n(audio[c].begin() + static_cast<std::ptrdiff_t>(start), block, plugin.input(c));
                    total[p] += plugin.run(block);
                    if (pass == 0)
                        for (std::size_t c = 0; c < plugin.numOutputs(); ++c)
                            for (std::uint32_t i = 0; i < block; ++i)
                                outputEnergy[p] += double(plugin.output(c)[i]) * plugin.output(c)[i];
                }
            for (std::size_t p = 0; p < plugins.size(); ++p)
            {
                timings[p].push_back(total[p]);
                names[p] = plugins[p]->name();
            }
        }
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "corvane_lv2_bench: %s\n", e.what());
        return 1;
    }

    const double audioSeconds = double(length / block * block) / rate;
    std::printf("%g s of stereo audio at %g Hz in blocks of %u, %d passes; median time inside run()\n", audioSeconds,
                rate, block, passes);
    std::printf("%-34s %12s %12s %17s %10s\n", "plug-in", "run() s", "x real time", "Corvane is", "out RMS");
    std::vector<double> medians;
    for (auto& t : timings)
    {
        std::sort(t.begin(), t.end());
        medians.push_back(t[t.size() / 2]);
    }
    for (std::size_t p = 0; p < candidates.size(); ++p)
        std::printf("%-34s %12.4f %11.0fx %9.2fx as fast %10.4f\n", names[p].c_str(), medians[p], audioSeconds / medians[p],
                    medians[p] / medians[0], std::sqrt(outputEnergy[p] / (2.0 * double(length))));
    lilv_world_free(world);
    return 0;
}
