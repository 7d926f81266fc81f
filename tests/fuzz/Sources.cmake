target_sources (tamberlo_tests PRIVATE
    fuzz/ReelReaderReplayTest.cpp
    fuzz/ReelReaderSeeds.cpp
    fuzz/ReelReaderTargets.cpp
    fuzz/ImportAudioTarget.cpp)
set_source_files_properties (fuzz/ImportAudioTarget.cpp PROPERTIES COMPILE_DEFINITIONS
    TAMBERLO_IMPORT_MP3_SEED="${CMAKE_CURRENT_SOURCE_DIR}/data/exchange/tone-44k1-mono.mp3")
