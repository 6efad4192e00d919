# Every JUCE module this project uses, compiled once into one static library that all JUCE
# targets link. Its module definitions and include folders are re-exported to the users.
add_library(corvane_juce STATIC)

# Debian's JUCE takes these codecs (and the PNG and JPEG libraries, through the image target
# above) from the system instead of its own copies.
pkg_check_modules(CORVANE_SYSTEM_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)

target_link_libraries(corvane_juce
    PRIVATE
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
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::CORVANE_SYSTEM_CODECS)

target_compile_definitions(corvane_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_VST3_CAN_REPLACE_VST2=0
    INTERFACE
        $<TARGET_PROPERTY:corvane_juce,COMPILE_DEFINITIONS>)

target_include_directories(corvane_juce SYSTEM
    INTERFACE $<TARGET_PROPERTY:corvane_juce,INCLUDE_DIRECTORIES>)

set_target_properties(corvane_juce PROPERTIES
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
