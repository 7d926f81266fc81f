target_sources (tamberlo_tests PRIVATE
    devices/SynthBlocksTest.cpp
    devices/TannerinSynthTest.cpp)
target_sources (tamberlo_tests PRIVATE
    devices/StageKeyboardTest.cpp)
