# Every JUCE module the plug-in, the tools and the tests use, compiled once into one static
# library that all of them link.
include(${CMAKE_CURRENT_LIST_DIR}/CorvaneJuceLibrary.cmake)

# Debian's JUCE takes these codecs (and the PNG and JPEG libraries, through the image target)
# from the system instead of its own copies.
pkg_check_modules(CORVANE_SYSTEM_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)

corvane_juce_library(corvane_juce
    MODULES
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_audio_devices
        juce::juce_gui_extra
        juce::juce_gui_basics
        juce::juce_graphics
        juce::juce_data_structures
        juce::juce_events
        juce::juce_audio_basics
        juce::juce_core
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    LINK
        PkgConfig::CORVANE_SYSTEM_CODECS
    DEFINITIONS
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_VST3_CAN_REPLACE_VST2=0)

# Under the sanitizers two checks are off for JUCE alone, whose code is left as it is: its FLAC
# reader shifts negative samples left on every valid file, and its WAV reader makes channel types
# of numbers past the enumeration for a header of more than 128 channels.
if(CORVANE_SANITIZE STREQUAL "address")
    target_compile_options(corvane_juce PRIVATE -fno-sanitize=shift-base,enum)
endif()
