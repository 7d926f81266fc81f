target_sources (tamberlo_core PRIVATE
    devices/MonoSynth.cpp
    devices/PolySynth.cpp
    devices/RhythmMachine.cpp
    devices/StageKeyboard.cpp
    devices/SynthBlocks.cpp
    devices/TannerinSynth.cpp
    devices/AnalogReverb.cpp
    devices/SpringReverb.cpp
    devices/TapeEcho.cpp)
