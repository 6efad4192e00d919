// The preset scan behind the header bar: every refresh lists the preset folder, and every
// opening of the preset menu builds the whole tree. Large libraries must stay quick.
#include "core/CorvaneProcessor.h"
#include "editor/shell/PresetMenu.h"
#include "tests/support/TemporaryHome.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

// A preset library of `folders` sub-folders holding `perFolder` empty files each; the scan
// reads names only, so empty files measure the same.
struct Library
{
    Library(int folders, int perFolder)
    {
        const auto root = home.getFolder().getChildFile("presets");
        for (int f = 0; f < folders; ++f)
        {
            const auto folder = root.getChildFile("Folder " + juce::String(f));
            folder.createDirectory();
            for (int p = 0; p < perFolder; ++p)
                folder.getChildFile("Preset " + juce::String(p) + ".zvp").create();
        }
        processor.setPresetFolder(root.getFullPathName());
    }

    juce::ScopedJuceInitialiser_GUI gui;
    zv::test::TemporaryHome home;
    zv::xq::corvane::v1::CorvaneProcessor processor;
    juce::Component owner;
    zv::xq::PresetMenu menu{processor, owner, [] {}};
};

// What a previous or next click costs: the list read afresh.
void listOnly(benchmark::State& state)
{
    Library library(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
    {
        library.menu.rescanPresetList(true);
        benchmark::DoNotOptimize(library.menu.presetFiles.size());
    }
    state.counters["presets"] = static_cast<double>(library.menu.presetFiles.size());
}

// What a refresh costs while the library stays as it is (files older than a few seconds).
void listUnchanged(benchmark::State& state)
{
    Library library(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    juce::Thread::sleep(2100);
    library.menu.rescanPresetList(true);
    for (auto _ : state)
    {
        library.menu.rescanPresetList();
        benchmark::DoNotOptimize(library.menu.presetFiles.size());
    }
    state.counters["presets"] = static_cast<double>(library.menu.presetFiles.size());
}

// What opening the menu costs: the list and the whole tree.
void listAndMenu(benchmark::State& state)
{
    Library library(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
    {
        library.menu.rescanPresets();
        benchmark::DoNotOptimize(library.menu.presetMenu.getNumItems());
    }
    state.counters["presets"] = static_cast<double>(library.menu.presetFiles.size());
}

BENCHMARK(listOnly)->Args({1, 100})->Args({50, 100})->Args({1, 5000})->Unit(
    benchmark::kMillisecond);
BENCHMARK(listUnchanged)
    ->Args({1, 100})
    ->Args({50, 100})
    ->Args({1, 5000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(listAndMenu)
    ->Args({1, 100})
    ->Args({50, 100})
    ->Args({1, 5000})
    ->Unit(benchmark::kMillisecond);

} // namespace
