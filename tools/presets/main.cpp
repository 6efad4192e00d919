// corvane-factory-presets: writes the factory presets into a folder, each built through the
// plug-in's own processor and saved as the plug-in saves a preset; adds them to the LV2 bundle as
// LV2 presets; for `make install`, tells where the plug-in reads them and fills a new user's
// empty preset folder with them.
#include "core/CorvaneProcessor.h"
#include "core/LinkWatcher.h"
#include "tools/presets/Lv2PresetWriter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <iostream>
#include <utility>
#include <vector>

namespace
{
using namespace zv::xq::corvane::v1;

struct FactoryPreset
{
    const char* name; // a path below the factory folder, without extension
    std::vector<std::pair<const char*, float>> values;
    std::vector<int> linkedColumns;
};

// clang-format off
const std::vector<FactoryPreset>& factoryPresets()
{
    static const std::vector<FactoryPreset> presets{
        {"Gentle Sub",
         {{"sub_gain_dB_A", -12.0f}, {"sub_gain_dB_B", -15.0f},
          {"sub_dynamicsA", 80.0f}, {"sub_dynamicsB", 80.0f},
          {"sub_bodyA", 20.0f}, {"sub_bodyB", 20.0f}},
         {0, 1}},
        {"Punchy Kick",
         {{"sub_Xover_B", 80.0f}, {"sub_gain_dB_B", -4.0f}, {"sub_gain_dB_C", -8.0f},
          {"sub_drive_B", 20.0f}, {"sub_drive_C", 15.0f},
          {"sub_attackB", 70.0f}, {"sub_attackC", 60.0f}},
         {1, 2}},
        {"Warm Saturation",
         {{"sub_gain_dB_A", -15.0f},
          {"sat_gain_dB", -6.0f}, {"sat_drive", 40.0f}, {"sat_color", 50.0f},
          {"sat_lowpass", 250.0f}},
         {}},
        {"Mastering/Low End Lift",
         {{"sub_gain_dB_A", -18.0f}, {"sub_gain_dB_B", -21.0f}, {"sub_gain_dB_C", -24.0f},
          {"sub_drive_A", 10.0f}, {"sub_drive_B", 10.0f}, {"sub_drive_C", 10.0f},
          {"sat_gain_dB", -18.0f}, {"sat_drive", 20.0f},
          {"output_gain_dB", -1.0f}},
         {0, 1, 2, 3}},
    };
    return presets;
}
// clang-format on

bool write(const FactoryPreset& preset, const juce::File& folder)
{
    CorvaneProcessor processor;
    for (const auto& [identifier, value] : preset.values)
    {
        const auto* definition = findParameter(identifier);
        if (definition == nullptr)
        {
            std::cerr << "corvane-factory-presets: " << preset.name << ": unknown parameter "
                      << identifier << "\n";
            return false;
        }
        auto* parameter = processor.parameterMap.at(definition->key);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
        if (parameter->get() != snapToInterval(*definition, value))
        {
            std::cerr << "corvane-factory-presets: " << preset.name << ": " << identifier
                      << " cannot hold " << value << "\n";
            return false;
        }
    }
    for (const int column : preset.linkedColumns)
        processor.linkWatcher->setLinked(column, true);

    const auto file =
        folder.getChildFile(juce::String(preset.name) + CorvaneProcessor::presetFileExtension);
    if (!processor.savePreset(file.getFullPathName(), false))
    {
        std::cerr << "corvane-factory-presets: cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    return true;
}
// Whether a preset lies anywhere below the folder (linked folders included, as the plug-in lists
// them), with the extension in any case, as the plug-in's scan takes it.
bool holdsAPreset(const juce::File& folder)
{
    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFiles,
                                                           juce::File::FollowSymlinks::noCycles))
        if (entry.getFile().getFileExtension().equalsIgnoreCase(
                CorvaneProcessor::presetFileExtension))
            return true;
    return false;
}

// Copies the presets below `factory` into the user's default preset folder when that holds no
// preset yet, so that a new user's preset menu is not empty. Never writes over a file.
int fillPresetFolder(const juce::File& factory)
{
    const juce::File folder(CorvaneProcessor().getDefaultPresetFolder());
    if (!factory.isDirectory())
    {
        std::cerr << "corvane-factory-presets: no factory presets in " << factory.getFullPathName()
                  << "\n";
        return 1;
    }
    if (folder.exists() && !folder.isDirectory())
    {
        std::cerr << "corvane-factory-presets: " << folder.getFullPathName()
                  << " is not a folder; no presets copied\n";
        return 1;
    }
    if (folder.isDirectory() && holdsAPreset(folder))
    {
        std::cout << "corvane-factory-presets: " << folder.getFullPathName()
                  << " already holds presets; left as it is\n";
        return 0;
    }

    int copied = 0;
    for (const auto& preset : factory.findChildFiles(juce::File::findFiles, true, "*"))
    {
        const auto target = folder.getChildFile(preset.getRelativePathFrom(factory));
        if (target.exists())
            continue;
        if (target.getParentDirectory().createDirectory().failed() || !preset.copyFileTo(target))
        {
            std::cerr << "corvane-factory-presets: cannot write " << target.getFullPathName()
                      << "\n";
            return 1;
        }
        ++copied;
    }
    std::cout << "corvane-factory-presets: " << copied << " factory presets copied into "
              << folder.getFullPathName() << "\n";
    return 0;
}

// The presets below `factory` as LV2 presets of the bundle, in the order of their names.
int writeLv2Presets(const juce::File& factory, const juce::String& pluginUri,
                    const juce::File& bundle)
{
    auto files = factory.findChildFiles(juce::File::findFiles, true,
                                        juce::String("*") + CorvaneProcessor::presetFileExtension);
    if (files.isEmpty())
    {
        std::cerr << "corvane-factory-presets: no factory presets in " << factory.getFullPathName()
                  << "\n";
        return 1;
    }
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b)
              { return a.getFullPathName() < b.getFullPathName(); });

    Lv2PresetWriter writer(pluginUri);
    juce::String error;
    for (const auto& file : files)
        if (!writer.add(file, factory, error))
        {
            std::cerr << "corvane-factory-presets: " << error << "\n";
            return 1;
        }
    if (!writer.writeInto(bundle, error))
    {
        std::cerr << "corvane-factory-presets: " << error << "\n";
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // The processor's parameter state needs JUCE's message system; no window is ever opened.
    const juce::ScopedJuceInitialiser_GUI juce;

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    if (argc == 3 && juce::String(argv[1]) == "--fill-preset-folder")
        return fillPresetFolder(cwd.getChildFile(argv[2]));
    if (argc == 5 && juce::String(argv[1]) == "--lv2-presets")
        return writeLv2Presets(cwd.getChildFile(argv[2]), juce::String::fromUTF8(argv[3]),
                               cwd.getChildFile(argv[4]));
    if (argc != 2)
    {
        std::cerr << "usage: corvane-factory-presets FOLDER | --installed-folder |"
                     " --fill-preset-folder FACTORY_FOLDER |"
                     " --lv2-presets FACTORY_FOLDER PLUGIN_URI LV2_BUNDLE\n";
        return 2;
    }
    // Where the plug-in reads them once installed: `make install` asks here, so the folder is
    // known in one place.
    if (juce::String(argv[1]) == "--installed-folder")
    {
        std::cout << CorvaneProcessor().getFactoryPresetFolder().getFullPathName() << "\n";
        return 0;
    }
    const auto folder = cwd.getChildFile(argv[1]);
    for (const auto& preset : factoryPresets())
        if (!write(preset, folder))
            return 1;
    return 0;
}
