target_sources (tamberlo_core PRIVATE
    devices/AnalogReverb.cpp
    devices/EqBand.cpp
    devices/FactoryPresets.cpp
    devices/FetCompressor.cpp
    devices/FiveBandEqualizer.cpp
    devices/LineAmp.cpp
    devices/MonoSynth.cpp
    devices/MultiModulator.cpp
    devices/OptoCompressor.cpp
    devices/PolySynth.cpp
    devices/RhythmMachine.cpp
    devices/SpringReverb.cpp
    devices/StageKeyboard.cpp
    devices/SynthBlocks.cpp
    devices/TannerinSynth.cpp
    devices/TapeEcho.cpp)
