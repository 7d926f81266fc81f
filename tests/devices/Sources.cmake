target_sources (tamberlo_tests PRIVATE
    devices/EqBandTest.cpp
    devices/FetCompressorTest.cpp
    devices/FiveBandEqualizerTest.cpp
    devices/LineAmpTest.cpp
    devices/MonoSynthTest.cpp
    devices/MultiModulatorTest.cpp
    devices/OptoCompressorTest.cpp
    devices/PolySynthTest.cpp
    devices/RhythmMachineTest.cpp
    devices/StageKeyboardTest.cpp
    devices/SynthBlocksTest.cpp
    devices/SynthFastMathTest.cpp
    devices/TannerinSynthTest.cpp
    devices/AnalogReverbTest.cpp
    devices/SpringReverbTest.cpp
    devices/TapeEchoTest.cpp)
