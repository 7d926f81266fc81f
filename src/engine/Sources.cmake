target_sources (tamberlo_core PRIVATE
    engine/AutomationLanes.cpp
    engine/AliveGuard.cpp
    engine/AutoSaveThread.cpp
    engine/BrevoxaAudioProcessor.cpp
    engine/BrevoxaAudioProcessor_Callback.cpp
    engine/BrevoxaAudioProcessor_Click.cpp
    engine/BrevoxaAudioProcessor_Device.cpp
    engine/BrevoxaAudioProcessor_Effects.cpp
    engine/BrevoxaAudioProcessor_Hosted.cpp
    engine/BrevoxaAudioProcessor_Lanes.cpp
    engine/BrevoxaAudioProcessor_Midi.cpp
    engine/BrevoxaAudioProcessor_Notices.cpp
    engine/BrevoxaAudioProcessor_Parameters.cpp
    engine/BrevoxaAudioProcessor_RackState.cpp
    engine/BrevoxaAudioProcessor_Reel.cpp
    engine/BrevoxaAudioProcessor_Transport.cpp
    engine/ClickTrack.cpp
    engine/ConsoleMix.cpp
    engine/EngineParameters.cpp
    engine/KeyboardNoteQueue.cpp
    engine/EnginePostBox.cpp
    engine/EngineJob.cpp
    engine/RenderFileWriter.cpp
    engine/MidiClockOut.cpp
    engine/MidiIntake.cpp
    engine/MidiLearn.cpp
    engine/MusicalTyping.cpp
    engine/PendingReelLoad.cpp
    engine/RenderFile.cpp
    engine/RenderHolds.cpp
    engine/RingCopy.cpp
    engine/TypedNotes.cpp
    engine/PluginStateRestore.cpp
    engine/ProjectAddresses.cpp
    engine/SlotRack.cpp
    engine/SoundVoice.cpp
    engine/SpeedRamp.cpp
    engine/TapeSection.cpp
    engine/tape/TapeChannel.cpp
    engine/tape/TapeKernels.cpp
    engine/tape/TapePages.cpp
    engine/tape/TapePeaks.cpp
    engine/tape/WaveformPeakCache.cpp
    engine/tape/TapeTrack.cpp
    engine/tape/TapeTrackBank.cpp
    engine/tape/TapeTransport.cpp
    engine/Transport.cpp)

# Project addresses: build settings, each overridable by its environment variable.
set (TAMBERLO_SERVICE_URL "" CACHE STRING "The project's web service (https), empty for none")
set (TAMBERLO_FEEDBACK_ADDRESS "" CACHE STRING "The feedback mail address, empty for none")
set_source_files_properties (engine/ProjectAddresses.cpp PROPERTIES COMPILE_DEFINITIONS
    "TAMBERLO_SERVICE_URL=\"${TAMBERLO_SERVICE_URL}\";TAMBERLO_FEEDBACK_ADDRESS=\"${TAMBERLO_FEEDBACK_ADDRESS}\"")

# The tape model's one source (engine/tape/TapeModelKernels.cpp) is compiled
# once per instruction set that the build machine's processor can run, so that
# the tests run every variant built; TapeKernels.cpp picks one at run time.
# Without contraction into fused multiply-adds every variant gives the same
# numbers; the lane types only pass between functions of one file compiled
# for one set, so the ABI note on them does not apply.
if (NOT DEFINED TAMBERLO_TAPE_SETS)
    set (TAMBERLO_TAPE_SETS baseline)

    if (EXISTS /proc/cpuinfo AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
        file (STRINGS /proc/cpuinfo tamberlo_cpu_flags REGEX "^flags" LIMIT_COUNT 1)
        string (REGEX MATCHALL "[a-z0-9_]+" tamberlo_cpu_flags "${tamberlo_cpu_flags}")

        if ("avx2" IN_LIST tamberlo_cpu_flags AND "fma" IN_LIST tamberlo_cpu_flags)
            list (APPEND TAMBERLO_TAPE_SETS avx2)
        endif()

        if ("avx512f" IN_LIST tamberlo_cpu_flags AND "avx512vl" IN_LIST tamberlo_cpu_flags
            AND "avx512dq" IN_LIST tamberlo_cpu_flags AND "avx512bw" IN_LIST tamberlo_cpu_flags)
            list (APPEND TAMBERLO_TAPE_SETS avx512)
        endif()
    endif()

    set (TAMBERLO_TAPE_SETS "${TAMBERLO_TAPE_SETS}" CACHE STRING
        "Instruction sets the tape model is compiled for (baseline, avx2, avx512)")
endif()

set (tamberlo_tape_flags_baseline "")
set (tamberlo_tape_flags_avx2 -mavx2 -mfma)
set (tamberlo_tape_flags_avx512 -mavx2 -mfma -mavx512f -mavx512vl -mavx512dq -mavx512bw)

foreach (set IN LISTS TAMBERLO_TAPE_SETS)
    add_library (tamberlo_tape_${set} OBJECT engine/tape/TapeModelKernels.cpp)
    target_include_directories (tamberlo_tape_${set} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries (tamberlo_tape_${set} PRIVATE tamberlo_juce)
    target_compile_definitions (tamberlo_tape_${set} PRIVATE TAMBERLO_TAPE_SET=${set}Set)
    target_compile_options (tamberlo_tape_${set} PRIVATE ${tamberlo_tape_flags_${set}}
        -ffp-contract=off -fno-trapping-math -Wno-psabi)
    tamberlo_target_options (tamberlo_tape_${set} NO_PRECOMPILED_HEADERS)

    if (TAMBERLO_SANITIZE)
        # Instrumented for AddressSanitizer, the model inlined into one function
        # per unit width takes the compiler over ten minutes per set; stages of
        # their own and no scope poisoning of the many short-lived lane values
        # bring that under a minute. Bounds and lifetimes of heap memory stay checked.
        target_compile_definitions (tamberlo_tape_${set} PRIVATE TAMBERLO_TAPE_STAGES_OUT_OF_LINE=1)
        target_compile_options (tamberlo_tape_${set} PRIVATE -fno-sanitize-address-use-after-scope)
    endif()
    target_link_libraries (tamberlo_core PRIVATE tamberlo_tape_${set})

    if (NOT set STREQUAL "baseline")
        string (TOUPPER ${set} upper)
        set_property (SOURCE engine/tape/TapeKernels.cpp APPEND PROPERTY
            COMPILE_DEFINITIONS TAMBERLO_TAPE_${upper}=1)
    endif()
endforeach()

# Names local to these files collide with, or are shadowed in, another file of
# the core; each is compiled on its own until they get names of their own.
set_source_files_properties (
    engine/BrevoxaAudioProcessor_Hosted.cpp
    engine/BrevoxaAudioProcessor_Lanes.cpp
    engine/BrevoxaAudioProcessor_Parameters.cpp
    engine/ConsoleMix.cpp
    engine/Transport.cpp
    engine/tape/TapeTrack.cpp
    engine/tape/TapeTransport.cpp
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
