# The JUCE modules a plug-in host needs, compiled once more with VST3 and LV2 hosting switched
# on. Those flags change juce_audio_processors itself, so the host cannot share corvane_juce; only
# the hosted tests link this library. WAV is the one file format they read and write.
include(${CMAKE_CURRENT_LIST_DIR}/CorvaneJuceLibrary.cmake)

corvane_juce_library(corvane_juce_host
    MODULES
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_gui_extra
        juce::juce_gui_basics
        juce::juce_graphics
        juce::juce_data_structures
        juce::juce_events
        juce::juce_audio_basics
        juce::juce_core
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    DEFINITIONS
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0)
