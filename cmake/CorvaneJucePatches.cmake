# Fixes to Debian's JUCE 7.0.5 that cannot be made from outside it, carried as patches: each one
# in the list is applied at configure time to a copy, in the build tree, of the JUCE module it
# touches, and every JUCE target of the directory compiles and includes that module from the copy.
# The installed JUCE is never changed. A patch holds its reason in its header, and its paths are
# relative to JUCE's modules folder (a/<module>/...). A patch that no longer applies exactly stops
# the configuration, with what to do: a newer JUCE may have fixed the fault, or moved the code.
set(CORVANE_JUCE_PATCHES
    ${CMAKE_CURRENT_LIST_DIR}/juce-patches/vst3-wrapper-state-lengths.patch
    ${CMAKE_CURRENT_LIST_DIR}/juce-patches/lv2-wrapper-state-size.patch
    ${CMAKE_CURRENT_LIST_DIR}/juce-patches/peer-focus-gain.patch
    ${CMAKE_CURRENT_LIST_DIR}/juce-patches/lv2-wrapper-block-length-width.patch)

# Call right after find_package(JUCE), in the same directory.
function(corvane_patch_juce)
    find_program(CORVANE_PATCH_PROGRAM patch REQUIRED)
    get_target_property(installed juce::juce_core INTERFACE_JUCE_MODULE_PATH)
    set(root "${CMAKE_CURRENT_BINARY_DIR}/juce-patched")
    set(stage "${root}/stage")
    set(modules_copy "${root}/modules")

    # The modules and files each patch touches.
    set(modules "")
    set(touched "")
    foreach(patch_file IN LISTS CORVANE_JUCE_PATCHES)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}")
        file(STRINGS "${patch_file}" targets REGEX "^\\+\\+\\+ b/")
        if(NOT targets)
            message(FATAL_ERROR "JUCE patch ${patch_file} names no file (+++ b/<module>/...)")
        endif()
        foreach(line IN LISTS targets)
            string(REGEX REPLACE "^\\+\\+\\+ b/([^\t]+).*$" "\\1" path "${line}")
            string(REGEX REPLACE "/.*$" "" module "${path}")
            list(APPEND modules "${module}")
            list(APPEND touched "${path}")
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${installed}/${path}")
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES modules)
    list(REMOVE_DUPLICATES touched)

    # The build compiles every file of a copied module from the copy, patched or not: a JUCE update
    # that changes any of them, or adds one, must copy the module again before the next build.
    foreach(module IN LISTS modules)
        file(GLOB_RECURSE module_files CONFIGURE_DEPENDS "${installed}/${module}/*")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${module_files})
    endforeach()

    # Patched afresh in a stage each time; JUCE's sources end their lines in CRLF, the patches are
    # written against them with LF, so the touched files are staged with LF ends.
    file(REMOVE_RECURSE "${stage}")
    file(MAKE_DIRECTORY "${stage}")
    foreach(module IN LISTS modules)
        if(NOT IS_DIRECTORY "${installed}/${module}")
            message(FATAL_ERROR "JUCE patches: no module ${module} in ${installed}")
        endif()
        file(COPY "${installed}/${module}" DESTINATION "${stage}")
    endforeach()
    foreach(path IN LISTS touched)
        file(READ "${stage}/${path}" content)
        string(REPLACE "\r\n" "\n" content "${content}")
        file(WRITE "${stage}/${path}" "${content}")
    endforeach()
    foreach(patch_file IN LISTS CORVANE_JUCE_PATCHES)
        execute_process(
            COMMAND "${CORVANE_PATCH_PROGRAM}" --batch --forward --fuzz=0 --no-backup-if-mismatch
                    --reject-file=- -p1 -d "${stage}" -i "${patch_file}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR
                "JUCE patch ${patch_file} does not apply to ${installed} (JUCE ${JUCE_VERSION}):\n"
                "${output}\n"
                "The installed JUCE is not the one the patch was written for. Read the fault in the "
                "patch's header and check whether this JUCE still has it: if it is fixed, drop the "
                "patch from CORVANE_JUCE_PATCHES in ${CMAKE_CURRENT_FUNCTION_LIST_FILE}; if not, "
                "write the patch again against this JUCE. docs/development.md (JUCE patches) says how.")
        endif()
    endforeach()

    # Into the copy the build uses, writing only files whose content changed, so that configuring
    # again rebuilds nothing; modules no longer patched leave it.
    file(GLOB copied_modules LIST_DIRECTORIES true RELATIVE "${modules_copy}" "${modules_copy}/*")
    foreach(module IN LISTS copied_modules)
        if(NOT module IN_LIST modules)
            file(REMOVE_RECURSE "${modules_copy}/${module}")
        endif()
    endforeach()
    file(GLOB_RECURSE staged RELATIVE "${stage}" "${stage}/*")
    foreach(path IN LISTS staged)
        get_filename_component(folder "${modules_copy}/${path}" DIRECTORY)
        file(MAKE_DIRECTORY "${folder}")
        file(COPY_FILE "${stage}/${path}" "${modules_copy}/${path}" ONLY_IF_DIFFERENT)
    endforeach()

    # JUCE's module targets list their sources by the installed path and add the modules folder to
    # their users' include paths: the patched modules are taken from the copy instead, also where
    # other code includes one of their files by its <module/...> path.
    get_directory_property(targets BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            continue()
        endif()
        get_target_property(sources ${target} INTERFACE_SOURCES)
        if(sources)
            set(redirected "")
            foreach(source IN LISTS sources)
                foreach(module IN LISTS modules)
                    string(FIND "${source}" "${installed}/${module}/" at)
                    if(at EQUAL 0)
                        string(LENGTH "${installed}" length)
                        string(SUBSTRING "${source}" ${length} -1 rest)
                        set(source "${modules_copy}${rest}")
                    endif()
                endforeach()
                list(APPEND redirected "${source}")
            endforeach()
            set_target_properties(${target} PROPERTIES INTERFACE_SOURCES "${redirected}")
        endif()
        get_target_property(includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
        if(includes AND "${installed}" IN_LIST includes)
            set_target_properties(${target} PROPERTIES
                INTERFACE_INCLUDE_DIRECTORIES "${modules_copy};${includes}")
        endif()
    endforeach()
endfunction()
