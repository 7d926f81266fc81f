target_sources (tamberlo_tests PRIVATE
    devices/MonoSynthTest.cpp
    devices/PolySynthTest.cpp
    devices/RhythmMachineTest.cpp
    devices/StageKeyboardTest.cpp
    devices/SynthBlocksTest.cpp
    devices/SynthFastMathTest.cpp
    devices/TannerinSynthTest.cpp
    devices/AnalogReverbTest.cpp
    devices/SpringReverbTest.cpp
    devices/TapeEchoTest.cpp)
