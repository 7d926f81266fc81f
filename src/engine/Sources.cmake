target_sources (tamberlo_core PRIVATE
    engine/AutomationLanes.cpp
    engine/BrevoxaAudioProcessor.cpp
    engine/BrevoxaAudioProcessor_Callback.cpp
    engine/BrevoxaAudioProcessor_Click.cpp
    engine/BrevoxaAudioProcessor_Device.cpp
    engine/BrevoxaAudioProcessor_Effects.cpp
    engine/BrevoxaAudioProcessor_Lanes.cpp
    engine/BrevoxaAudioProcessor_Notices.cpp
    engine/BrevoxaAudioProcessor_Parameters.cpp
    engine/BrevoxaAudioProcessor_Reel.cpp
    engine/BrevoxaAudioProcessor_Transport.cpp
    engine/ClickTrack.cpp
    engine/ConsoleMix.cpp
    engine/tape/ElasticWriteKernel.cpp
    engine/EngineParameters.cpp
    engine/EnginePostBox.cpp
    engine/MidiClockOut.cpp
    engine/SlotRack.cpp
    engine/SoundVoice.cpp
    engine/TapeSection.cpp
    engine/tape/TapeChannel.cpp
    engine/tape/TapeTrack.cpp
    engine/tape/TapeTrackBank.cpp
    engine/tape/TapeTransport.cpp
    engine/Transport.cpp)

# The tape model's per-sample loops select with comparisons; without trapping
# maths (which nothing here uses) the compiler turns them into vector code.
set_source_files_properties (engine/tape/TapeChannel.cpp engine/tape/TapeTrack.cpp engine/tape/ElasticWriteKernel.cpp
    PROPERTIES COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:-fno-trapping-math>")

# The bank must give the tracks' numbers in its vector lanes: no fused
# multiply-adds in the clones for newer processors. Its lane types are only
# passed between inlined functions, so the ABI note on them does not apply.
set_source_files_properties (engine/tape/TapeTrackBank.cpp
    PROPERTIES COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:-fno-trapping-math;-ffp-contract=off;-Wno-psabi>")
