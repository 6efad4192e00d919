# lv2info, pointed at the build's LV2 folder only, must list the plug-in with its name, its
# maker's address, its one preset by name, its two audio inputs and two audio outputs, and a
# latency port.
# Arguments: -DLV2INFO=<program> -DLV2_FOLDER=<folder holding Corvane.lv2> -DURI=<plug-in URI>
get_filename_component(folder "${LV2_FOLDER}" REALPATH)
set(ENV{LV2_PATH} "${folder}")
execute_process(COMMAND "${LV2INFO}" "${URI}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)

set(failures "")
function(expect_match pattern what)
    if(NOT output MATCHES "${pattern}")
        set(failures "${failures}  missing: ${what}\n" PARENT_SCOPE)
    endif()
endfunction()

if(NOT result EQUAL 0)
    string(APPEND failures "  lv2info exited with ${result}\n")
endif()
expect_match("^${URI}\n" "the plug-in ${URI}")
expect_match("\n[ \t]*Name:[ \t]+Corvane\n" "name \"Corvane\"")
expect_match("\n[ \t]*Author Email:[ \t]+mailto:[^ \t\n]+@" "a mailto: address as author email")
expect_match("\n[ \t]*Has latency:[ \t]+yes" "\"Has latency: yes\"")
# Hosts list the plug-in's single program as a preset: it must not be nameless.
expect_match("\n[ \t]*Presets:[ \t]*\n[ \t]+Current Setting\n" "the preset \"Current Setting\"")
expect_match("\n[ \t]*Bundle:[ \t]+file://${folder}/Corvane.lv2/\n" "the bundle in ${folder}")

# One list item per port: "Port N:" up to the next one.
string(REGEX REPLACE "\n[ \t]*Port [0-9]+:" ";PORT:" blocks "${output}")
set(audio_in "")
set(audio_out "")
foreach(block IN LISTS blocks)
    if(block MATCHES "^PORT:" AND block MATCHES "lv2core#AudioPort")
        string(REGEX MATCH "Symbol:[ \t]+([A-Za-z_0-9]+)" symbol "${block}")
        set(symbol "${CMAKE_MATCH_1}")
        if(block MATCHES "lv2core#InputPort")
            list(APPEND audio_in "${symbol}")
        elseif(block MATCHES "lv2core#OutputPort")
            list(APPEND audio_out "${symbol}")
        endif()
    endif()
endforeach()
if(NOT audio_in STREQUAL "audio_in_1;audio_in_2")
    string(APPEND failures "  audio inputs audio_in_1, audio_in_2 (got '${audio_in}')\n")
endif()
if(NOT audio_out STREQUAL "audio_out_1;audio_out_2")
    string(APPEND failures "  audio outputs audio_out_1, audio_out_2 (got '${audio_out}')\n")
endif()

if(NOT failures STREQUAL "")
    message(FATAL_ERROR "lv2info ${URI} with LV2_PATH=${folder}:\n${failures}\n${output}\n${errors}")
endif()
message(STATUS "lv2info lists ${URI}: name, preset, 2 audio inputs, 2 audio outputs, latency")
