# Compile options for every target of ours (not for the framework library).
function (tamberlo_target_options target)
    target_link_libraries (${target} PRIVATE juce::juce_recommended_warning_flags)
    if (TAMBERLO_SANITIZE)
        target_compile_options (${target} PRIVATE
            -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
        target_link_options (${target} PRIVATE -fsanitize=address,undefined)
    endif()
    if (TAMBERLO_TSAN)
        # Line tables (-g1) still give the reports' file:line and inlined
        # frames; full debug info would only slow that build.
        target_compile_options (${target} PRIVATE -fsanitize=thread -g1)
        tamberlo_tsan_resolvers_unhooked (${target})
    endif()
endfunction()

# gcc puts ThreadSanitizer's function-entry hook into the resolver of a
# target_clones function, and the loader runs resolvers while it relocates the
# program, before the runtime has set up its threads: the program crashes
# before main. Files that declare clones go without the entry and exit hooks;
# their memory accesses are still checked, only their frames drop out of the
# reported stacks. Call after the target's sources are listed.
function (tamberlo_tsan_resolvers_unhooked target)
    get_target_property (sources ${target} SOURCES)
    get_target_property (dir ${target} SOURCE_DIR)
    foreach (source IN LISTS sources)
        get_filename_component (path "${source}" ABSOLUTE BASE_DIR "${dir}")
        if (path MATCHES "\\.(c|cc|cpp)$" AND EXISTS "${path}")
            file (STRINGS "${path}" clones REGEX "target_clones")
            if (clones)
                set_property (SOURCE "${source}" TARGET_DIRECTORY ${target} APPEND
                    PROPERTY COMPILE_OPTIONS --param=tsan-instrument-func-entry-exit=0)
            endif()
        endif()
    endforeach()
endfunction()
