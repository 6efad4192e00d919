# JUCE's LV2 helper, run as the build runs it to write the bundle's description files, under a
# home of its own: it must write those files and nothing into the home. It makes the editor to
# describe it, and that editor used to store the update check's attempt and the window's width in
# the user's settings on every build. A login session's runtime folder is given as well: JUCE asks
# gsettings for the desktop's theme when its GUI starts, and without one dconf keeps its cache in
# the home.
# Arguments: -DHELPER=<juce_lv2_helper> -DLIBRARY=<the LV2 bundle's library> -DWORK=<scratch folder>
file(REMOVE_RECURSE "${WORK}")
get_filename_component(bundle "${LIBRARY}" DIRECTORY)
get_filename_component(library "${LIBRARY}" NAME)
file(COPY "${bundle}/" DESTINATION "${WORK}/bundle")
file(GLOB descriptions "${WORK}/bundle/*.ttl")
file(REMOVE ${descriptions})
file(MAKE_DIRECTORY "${WORK}/home" "${WORK}/runtime")

execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "HOME=${WORK}/home" "XDG_RUNTIME_DIR=${WORK}/runtime" DISPLAY=:corvane-no-display
            --unset=XDG_CONFIG_HOME --unset=XDG_DATA_HOME
            "${HELPER}" "${WORK}/bundle/${library}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)

set(failures "")
if(NOT result EQUAL 0)
    string(APPEND failures "  the helper exited with ${result}\n")
endif()
foreach(description manifest.ttl dsp.ttl ui.ttl)
    if(NOT EXISTS "${WORK}/bundle/${description}")
        string(APPEND failures "  it wrote no ${description}\n")
    endif()
endforeach()
file(GLOB_RECURSE written LIST_DIRECTORIES true RELATIVE "${WORK}/home" "${WORK}/home/*")
if(written)
    string(REPLACE ";" "\n    " written "${written}")
    string(APPEND failures "  it wrote into the home:\n    ${written}\n")
endif()

if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${HELPER} ${library} with HOME=${WORK}/home:\n${failures}\n${output}\n${errors}")
endif()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "the LV2 helper wrote the bundle's description and nothing into the home")
