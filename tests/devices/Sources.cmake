target_sources (tamberlo_tests PRIVATE
    devices/SynthBlocksTest.cpp
    devices/TannerinSynthTest.cpp
    devices/StageKeyboardTest.cpp
    devices/RhythmMachineTest.cpp)
