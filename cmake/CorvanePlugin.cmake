# The plug-in: one definition for every format. AU is built on Apple only; elsewhere JUCE skips it.
set(CORVANE_LV2_URI "https://vandrell-audio.com/plugins/corvane" CACHE STRING "The LV2 plug-in's URI")

juce_add_plugin(Corvane
    PRODUCT_NAME "Corvane"
    COMPANY_NAME "Vandrell"
    COMPANY_WEBSITE "https://vandrell-audio.com"
    # A URI: the LV2 manifest writes it as the maintainer's foaf:mbox, where a bare address
    # would be read as a file inside the bundle (VST3 factories use the mailto: form too).
    COMPANY_EMAIL "mailto:support@vandrell-audio.com"
    DESCRIPTION "Low-end reinforcement: three synthesised subs and a saturated low band"
    VERSION ${PROJECT_VERSION}
    PLUGIN_MANUFACTURER_CODE Vdrl
    PLUGIN_CODE Crvn
    FORMATS AU VST3 LV2 Standalone
    AU_EXPORT_PREFIX Corvane
    AU_MAIN_TYPE kAudioUnitType_Effect
    VST3_CATEGORIES Fx Tools
    BUNDLE_ID com.vandrell-audio.corvane
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    LV2URI ${CORVANE_LV2_URI})

target_sources(Corvane PRIVATE ${PROJECT_SOURCE_DIR}/core/PluginEntry.cpp)
# Debian's JUCE ignores LV2URI: the plug-in names its URI itself.
target_compile_definitions(Corvane PUBLIC JucePlugin_LV2URI="${CORVANE_LV2_URI}")
# Only the plug-in has a window. The core's processor needs the editor's createEditor and the
# editor needs the core: one link group.
target_link_libraries(Corvane PRIVATE "$<LINK_GROUP:RESCAN,corvane_editor,corvane_core>")
corvane_warnings(Corvane)

# The factory presets as LV2 presets of the bundle, so that LV2 hosts list them. JUCE's helper
# writes the bundle's manifest afresh after every link of the plug-in; the presets are added to it
# right after (a target's post-build commands run in the order they were added), and a change of
# the factory presets alone relinks the plug-in so that both run again. Called once the tools are
# defined; the plug-in's post-build commands must be added in this directory.
function(corvane_add_lv2_presets)
    add_dependencies(Corvane_LV2 corvane_factory_presets)
    set_property(TARGET Corvane_LV2 APPEND PROPERTY
                 LINK_DEPENDS "${CORVANE_FACTORY_PRESETS_DIR}.stamp")
    add_custom_command(TARGET Corvane_LV2 POST_BUILD
        COMMAND corvane-factory-presets --lv2-presets "${CORVANE_FACTORY_PRESETS_DIR}"
                "${CORVANE_LV2_URI}" "$<TARGET_FILE_DIR:Corvane_LV2>"
        VERBATIM)
endfunction()
