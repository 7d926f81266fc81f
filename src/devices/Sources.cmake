target_sources (tamberlo_core PRIVATE
    devices/SynthBlocks.cpp
    devices/TannerinSynth.cpp
    devices/StageKeyboard.cpp
    devices/RhythmMachine.cpp)
