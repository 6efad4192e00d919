# The JUCE modules a plug-in host needs, compiled once more with VST3 and LV2 hosting switched
# on. Those flags change juce_audio_processors itself, so the host cannot share corvane_juce; only
# the hosted tests link this library. WAV is the one file format they read and write.
add_library(corvane_juce_host STATIC)

target_link_libraries(corvane_juce_host
    PRIVATE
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
    PUBLIC
        juce::juce_recommended_config_flags)

target_compile_definitions(corvane_juce_host
    PUBLIC
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
    INTERFACE
        $<TARGET_PROPERTY:corvane_juce_host,COMPILE_DEFINITIONS>)

target_include_directories(corvane_juce_host SYSTEM
    INTERFACE $<TARGET_PROPERTY:corvane_juce_host,INCLUDE_DIRECTORIES>)

set_target_properties(corvane_juce_host PROPERTIES
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
