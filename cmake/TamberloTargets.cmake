# Compile options for every target of ours (not for the framework library).
function (tamberlo_target_options target)
    target_link_libraries (${target} PRIVATE juce::juce_recommended_warning_flags)
    if (TAMBERLO_SANITIZE)
        target_compile_options (${target} PRIVATE
            -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
        target_link_options (${target} PRIVATE -fsanitize=address,undefined)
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
