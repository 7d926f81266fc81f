# Compile options for every target of ours (not for the framework library).
#
#   tamberlo_target_options (<target> [GUI] [NO_PRECOMPILED_HEADERS]
#                            [UNITY_BATCH <files>])
#
# Every unit of ours parses the framework's headers; with gcc they are parsed
# once per tree instead, into a precompiled header that our targets share: the
# core's (the audio modules, which pull in the windowing ones by themselves) or,
# with GUI, the screens' (the core's and juce_audio_utils). Sharing needs the
# same flags: a target compiled with flags of its own (another instruction set,
# say) takes NO_PRECOMPILED_HEADERS. The layering test reads the core's own
# includes, so the core stays GUI-free by text whatever its header holds.
#
# The clang tree (fuzzing) goes without: CMake hands clang the header's path
# behind -Xclang, where the compiler cache does not make it relative, so every
# clone would rebuild that tree's units instead of taking them from the cache.
#
# Unity builds compile a target's sources in batches of UNITY_BATCH files (see
# tamberlo_unity_sources), so that the headers they share are parsed and their
# templates instantiated once per batch instead of once per file.
option (TAMBERLO_UNITY_BUILD "Compile our targets' sources in batches, one unit each" ON)
set (TAMBERLO_UNITY_BATCH 8 CACHE STRING "Sources per unit of a unity build, unless a target says")

set (tamberlo_precompiled_headers OFF)
if (CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set (tamberlo_precompiled_headers ON)
endif()

function (tamberlo_target_options target)
    cmake_parse_arguments (PARSE_ARGV 1 arg "GUI;NO_PRECOMPILED_HEADERS" "UNITY_BATCH" "")
    tamberlo_compile_flags (${target})

    if (TAMBERLO_UNITY_BUILD)
        if (NOT arg_UNITY_BATCH)
            set (arg_UNITY_BATCH ${TAMBERLO_UNITY_BATCH})
        endif()
        # At the end of the folder, when the target has all its sources and
        # they have all their properties.
        cmake_language (EVAL CODE
            "cmake_language (DEFER CALL tamberlo_unity_sources [[${target}]] ${arg_UNITY_BATCH})")
    endif()

    if (tamberlo_precompiled_headers AND NOT arg_NO_PRECOMPILED_HEADERS)
        if (arg_GUI)
            target_precompile_headers (${target} REUSE_FROM tamberlo_headers_gui)
        else()
            target_precompile_headers (${target} REUSE_FROM tamberlo_headers_core)
        endif()
    endif()
endfunction()

# tamberlo_unity_sources (<target> <files>): puts the target's C++ sources, in
# their listed order, into units of up to <files> each. A unit's sources share
# one scope, so names local to a file (anonymous namespaces, statics, macros)
# must not collide within a target. A file with compile definitions, options or
# include folders of its own, or marked SKIP_UNITY_BUILD_INCLUSION, stays a
# unit of its own.
#
# CMake's own UNITY_BUILD writes each source's absolute path into its unit,
# which reaches the compiler cache's hash (directly, and through __FILE__ in
# the test macros): a clone at another path would miss the cache for every
# unit. These units include their sources by paths relative to the unit, the
# same in every clone whose build folder sits at the same place in it.
function (tamberlo_unity_sources target files)
    get_target_property (sources ${target} SOURCES)
    get_target_property (source_dir ${target} SOURCE_DIR)
    set (kept "")
    set (batched "")

    foreach (source IN LISTS sources)
        set (alone OFF)
        if (NOT source MATCHES "\\.(cpp|cc|cxx)$" OR source MATCHES "^\\$<")
            set (alone ON)
        endif()
        foreach (property IN ITEMS GENERATED SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY
                COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
            get_source_file_property (value "${source}" ${property})
            if (value)
                set (alone ON)
            endif()
        endforeach()

        if (alone)
            list (APPEND kept "${source}")
        elseif (IS_ABSOLUTE "${source}")
            list (APPEND batched "${source}")
        else()
            list (APPEND batched "${source_dir}/${source}")
        endif()
    endforeach()

    set (folder "${CMAKE_CURRENT_BINARY_DIR}/${target}.unity")
    list (LENGTH batched count)
    set (first 0)
    while (first LESS count)
        math (EXPR unit "${first} / ${files}")
        list (SUBLIST batched ${first} ${files} batch)
        list (LENGTH batch length)
        if (length EQUAL 1)
            list (APPEND kept ${batch})
        else()
            set (content "/* Made by tamberlo_unity_sources (cmake/TamberloTargets.cmake). */\n")
            foreach (member IN LISTS batch)
                file (RELATIVE_PATH path "${folder}" "${member}")
                string (APPEND content "#include \"${path}\"\n")
            endforeach()
            file (CONFIGURE OUTPUT "${folder}/unit_${unit}.cpp" CONTENT "${content}" @ONLY)
            list (APPEND kept "${folder}/unit_${unit}.cpp")
            if (CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
                # gcc takes the included sources for headers, where a type of
                # an anonymous namespace inside a named one is a mistake.
                set_source_files_properties ("${folder}/unit_${unit}.cpp" PROPERTIES
                    COMPILE_OPTIONS -Wno-subobject-linkage)
            endif()
        endif()
        math (EXPR first "${first} + ${files}")
    endwhile()

    # Units left from a larger batching of the target would only mislead.
    file (GLOB made "${folder}/unit_*.cpp")
    foreach (unit IN LISTS made)
        if (NOT unit IN_LIST kept)
            file (REMOVE "${unit}")
        endif()
    endforeach()

    set_property (TARGET ${target} PROPERTY SOURCES ${kept})
endfunction()

function (tamberlo_compile_flags target)
    target_link_libraries (${target} PRIVATE juce::juce_recommended_warning_flags)
    if (TAMBERLO_SANITIZE)
        target_compile_options (${target} PRIVATE
            -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
        target_link_options (${target} PRIVATE -fsanitize=address,undefined)
    endif()
    if (TAMBERLO_SANITIZE AND NOT TAMBERLO_FUZZ)
        # Line tables (-g1) give the reports' file:line and inlined frames as
        # full debug info does, in three quarters of the compile time and with
        # far quicker links.
        target_compile_options (${target} PRIVATE -g1)
    endif()
    if (TAMBERLO_FUZZ)
        # libFuzzer's coverage and comparison hooks; only the fuzz programs
        # link the fuzzer itself (-fsanitize=fuzzer). Line tables give the
        # reports their file:line and build a fifth faster than full debug info.
        target_compile_options (${target} PRIVATE -fsanitize=fuzzer-no-link -gline-tables-only)
    endif()
    if (TAMBERLO_TSAN)
        # Line tables (-g1) still give the reports' file:line and inlined
        # frames; full debug info would only slow that build.
        target_compile_options (${target} PRIVATE -fsanitize=thread -g1)
    endif()
endfunction()

if (tamberlo_precompiled_headers)
    # The precompiled headers' own targets: they compile nothing else (an empty
    # unit), so that any target of ours may share them without waiting for
    # another's sources.
    set (tamberlo_no_code "${CMAKE_BINARY_DIR}/tamberlo_no_code.cpp")
    file (CONFIGURE OUTPUT "${tamberlo_no_code}" CONTENT "")

    set (tamberlo_core_headers
        <juce_audio_devices/juce_audio_devices.h>
        <juce_audio_formats/juce_audio_formats.h>
        <juce_audio_processors/juce_audio_processors.h>)

    add_library (tamberlo_headers_core OBJECT "${tamberlo_no_code}")
    target_link_libraries (tamberlo_headers_core PRIVATE tamberlo_juce)
    tamberlo_compile_flags (tamberlo_headers_core)
    target_precompile_headers (tamberlo_headers_core PRIVATE ${tamberlo_core_headers})

    add_library (tamberlo_headers_gui OBJECT "${tamberlo_no_code}")
    target_link_libraries (tamberlo_headers_gui PRIVATE tamberlo_juce)
    tamberlo_compile_flags (tamberlo_headers_gui)
    target_precompile_headers (tamberlo_headers_gui PRIVATE ${tamberlo_core_headers}
        <juce_audio_utils/juce_audio_utils.h>)

    # They need the framework's folders and definitions, not its library: they
    # need not wait for it.
    set_target_properties (tamberlo_headers_core tamberlo_headers_gui PROPERTIES
        OPTIMIZE_DEPENDENCIES ON)
endif()
