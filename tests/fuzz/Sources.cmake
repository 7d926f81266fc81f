target_sources (tamberlo_tests PRIVATE
    fuzz/ReelReaderReplayTest.cpp
    fuzz/ReelReaderSeeds.cpp
    fuzz/ReelReaderTargets.cpp)
