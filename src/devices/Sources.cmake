target_sources (tamberlo_core PRIVATE
    devices/EqBand.cpp
    devices/FetCompressor.cpp
    devices/FiveBandEqualizer.cpp
    devices/LineAmp.cpp
    devices/MonoSynth.cpp
    devices/MultiModulator.cpp
    devices/OptoCompressor.cpp
    devices/PolySynth.cpp
    devices/RhythmMachine.cpp
    devices/StageKeyboard.cpp
    devices/SynthBlocks.cpp
    devices/TannerinSynth.cpp
    devices/AnalogReverb.cpp
    devices/SpringReverb.cpp
    devices/TapeEcho.cpp)
