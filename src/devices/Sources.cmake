target_sources (tamberlo_core PRIVATE
    devices/SynthBlocks.cpp
    devices/MonoSynth.cpp
    devices/PolySynth.cpp)


