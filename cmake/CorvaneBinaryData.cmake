# A JUCE binary-data library (namespace BinaryData, header BinaryData.h) whose inputs may be made
# by the build itself. juce_add_binary_data wants its inputs at configure time and does not
# rebuild when they change; this one depends on every input file.
function(corvane_binary_data target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES")
    set(folder "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_${target}/JuceLibraryCode")
    file(MAKE_DIRECTORY "${folder}")

    set(outputs "${folder}/BinaryData.h")
    set(list_text "")
    set(index 0)
    foreach(source IN LISTS ARG_SOURCES)
        math(EXPR index "${index} + 1")
        list(APPEND outputs "${folder}/BinaryData${index}.cpp")
        string(APPEND list_text "${source}\n")
    endforeach()
    set(input_list "${folder}/input_file_list")
    file(WRITE "${input_list}.in" "${list_text}")
    configure_file("${input_list}.in" "${input_list}" COPYONLY)

    add_custom_command(
        OUTPUT ${outputs}
        COMMAND juce::juceaide binarydata BinaryData BinaryData.h "${folder}" "${input_list}"
        DEPENDS "${input_list}" ${ARG_SOURCES}
        VERBATIM)

    add_library(${target} STATIC ${outputs})
    target_include_directories(${target} INTERFACE "${folder}")
    target_compile_definitions(${target} INTERFACE JUCE_TARGET_HAS_BINARY_DATA=1)
endfunction()
