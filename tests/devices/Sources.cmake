target_sources (tamberlo_tests PRIVATE
    devices/SynthBlocksTest.cpp
    devices/MonoSynthTest.cpp
    devices/PolySynthTest.cpp
    devices/SynthFastMathTest.cpp)
