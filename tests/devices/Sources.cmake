target_sources (tamberlo_tests PRIVATE
    devices/AnalogReverbTest.cpp
    devices/EqBandTest.cpp
    devices/FactoryPresetsTest.cpp
    devices/FetCompressorTest.cpp
    devices/FiveBandEqualizerTest.cpp
    devices/LineAmpTest.cpp
    devices/MonoSynthTest.cpp
    devices/MultiModulatorTest.cpp
    devices/OptoCompressorTest.cpp
    devices/PolySynthTest.cpp
    devices/RhythmMachineTest.cpp
    devices/SpringReverbTest.cpp
    devices/StageKeyboardTest.cpp
    devices/SynthBlocksTest.cpp
    devices/SynthFastMathTest.cpp
    devices/TannerinSynthTest.cpp
    devices/TapeEchoTest.cpp)
