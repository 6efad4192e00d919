// Runs the product processor in a process of its own, for the failures it writes to the
// process-wide error log. Prints "untouched" when every block came back exactly as it went in.
//   unsupported-rate N   prepared at 22050 Hz, then N blocks
//   released N           prepared at 48 kHz and released, then N blocks
//   too-many-channels N  prepared at 48 kHz, then N blocks of 17 channels
//   restore N            N host restores of the instance's own state, then the settings a window
//                        opening reads; prints "restored" with the preset folder
//   preset-folder N      reads the preset folder N times and prints it
#include "core/CorvaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string mode = argv[1];
    const int blocks = std::atoi(argv[2]);
    const juce::ScopedJuceInitialiser_GUI juce;
    zv::xq::corvane::v1::CorvaneProcessor processor;

    if (mode == "restore")
    {
        juce::MemoryBlock state;
        processor.getStateInformation(state);
        for (int i = 0; i < blocks; ++i)
            processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        processor.getPropertiesFile("settings", zv::xq::SettingsClient::allUsers)
            .getIntValue("UIWidth");
        std::cout << "restored " << processor.getPresetFolder() << std::endl;
        return 0;
    }
    if (mode == "preset-folder")
    {
        juce::String folder;
        for (int i = 0; i < blocks; ++i)
            folder = processor.getPresetFolder();
        std::cout << folder << std::endl;
        return 0;
    }

    double rate = 48000.0;
    int channels = 2;
    if (mode == "unsupported-rate")
        rate = 22050.0;
    else if (mode == "too-many-channels")
        channels = 17;
    else if (mode != "released")
        return 2;

    processor.setRateAndBufferSizeDetails(rate, 256);
    processor.prepareToPlay(rate, 256);
    if (mode == "released")
        processor.releaseResources();

    bool untouched = true;
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        juce::AudioBuffer<float> buffer(channels, 256);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample(c, i, 0.25f * std::sin(0.05f * float(b * 256 + i + c)));
        const juce::AudioBuffer<float> before(buffer);
        processor.processBlock(buffer, midi);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 256; ++i)
                untouched = untouched && buffer.getSample(c, i) == before.getSample(c, i);
    }
    std::cout << (untouched ? "untouched" : "changed") << std::endl;
    return 0;
}
