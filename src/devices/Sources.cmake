target_sources (tamberlo_core PRIVATE
    devices/MonoSynth.cpp
    devices/PolySynth.cpp
    devices/RhythmMachine.cpp
    devices/StageKeyboard.cpp
    devices/SynthBlocks.cpp
    devices/TannerinSynth.cpp
    devices/EqBand.cpp
    devices/FiveBandEqualizer.cpp
    devices/MultiModulator.cpp)
