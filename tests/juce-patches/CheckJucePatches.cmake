# The mechanism that carries JUCE patches, on a project of its own in a fresh folder (cmake -P):
# the project's patches apply, the plug-in wrappers compile the patched copy, configuring again
# rewrites nothing, a change to any file of a copied module configures again, and a patch that no
# longer applies stops the configuration with what to do about it.
# Arguments: SOURCE_DIR (the checkout), BINARY_DIR (a scratch folder), JUCE_DIR.
cmake_minimum_required(VERSION 3.22)
file(REMOVE_RECURSE "${BINARY_DIR}")
set(project "${SOURCE_DIR}/tests/juce-patches/project")

function(configure result_var output_var)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -S "${project}" -B "${BINARY_DIR}" -DJUCE_DIR=${JUCE_DIR}
                -DCORVANE_SOURCE_DIR=${SOURCE_DIR} ${ARGN}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(${result_var} ${result} PARENT_SCOPE)
    set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

configure(result output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The project's JUCE patches do not apply:\n${output}")
endif()
include("${BINARY_DIR}/result.cmake")
set(copy "${BINARY_DIR}/juce-patched/modules")
foreach(source IN LISTS sources)
    if(source MATCHES "^${installed}/juce_audio_plugin_client/")
        message(FATAL_ERROR "The VST3 wrapper still compiles the installed ${source}")
    endif()
endforeach()
if(NOT "${copy}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp" IN_LIST sources)
    message(FATAL_ERROR "The VST3 wrapper does not compile the patched copy: ${sources}")
endif()
list(GET includes 0 first)
if(NOT first STREQUAL copy)
    message(FATAL_ERROR "The patched copy does not come first in JUCE's include paths: ${includes}")
endif()

# Every file a patch names differs from the installed one, line ends aside.
file(GLOB patches "${SOURCE_DIR}/cmake/juce-patches/*.patch")
foreach(patch IN LISTS patches)
    file(STRINGS "${patch}" names REGEX "^\\+\\+\\+ b/")
    foreach(name IN LISTS names)
        string(REGEX REPLACE "^\\+\\+\\+ b/([^\t]+).*$" "\\1" path "${name}")
        file(READ "${installed}/${path}" before)
        string(REPLACE "\r\n" "\n" before "${before}")
        file(READ "${copy}/${path}" after)
        if(before STREQUAL after)
            message(FATAL_ERROR "${path} is not patched in the copy")
        endif()
    endforeach()
endforeach()

# A JUCE update that changes an unpatched file of a copied module must not leave the copy stale.
file(GLOB_RECURSE module_files "${installed}/juce_audio_plugin_client/*")
foreach(file IN LISTS module_files)
    if(NOT file IN_LIST configure_depends)
        message(FATAL_ERROR "${file} is copied but a change to it would not configure again")
    endif()
endforeach()

file(TIMESTAMP "${copy}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp" stamp "%s.%f")
execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 1.1)
configure(result output)
file(TIMESTAMP "${copy}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp" again "%s.%f")
if(NOT result EQUAL 0 OR NOT stamp STREQUAL again)
    message(FATAL_ERROR "Configuring again rewrote the patched copy (${stamp}, ${again}):\n${output}")
endif()

configure(result output -DPATCHES=${SOURCE_DIR}/tests/juce-patches/stale.patch)
if(result EQUAL 0 OR NOT output MATCHES "does not apply")
    message(FATAL_ERROR "A stale patch did not stop the configuration:\n${output}")
endif()
# CMake wraps the message: compared with its lines joined.
string(REGEX REPLACE "[ \n]+" " " flat "${output}")
foreach(advice "Hunk #1 FAILED" "JUCE 7\\.0\\.5" "check whether this JUCE still has it"
               "CorvaneJucePatches\\.cmake" "docs/development\\.md")
    if(NOT flat MATCHES "${advice}")
        message(FATAL_ERROR "The stop for a stale patch does not say '${advice}':\n${output}")
    endif()
endforeach()
file(REMOVE_RECURSE "${BINARY_DIR}")
