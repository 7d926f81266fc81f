target_sources (tamberlo_tests PRIVATE
    devices/MonoSynthTest.cpp
    devices/PolySynthTest.cpp
    devices/RhythmMachineTest.cpp
    devices/StageKeyboardTest.cpp
    devices/SynthBlocksTest.cpp
    devices/SynthFastMathTest.cpp
    devices/TannerinSynthTest.cpp
    devices/EqBandTest.cpp
    devices/FiveBandEqualizerTest.cpp
    devices/MultiModulatorTest.cpp)
