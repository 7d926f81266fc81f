target_sources (tamberlo_core PRIVATE
    devices/SynthBlocks.cpp
    devices/MonoSynth.cpp
    devices/PolySynth.cpp)

# The poly synthesizer's voice loop becomes vector code only when the compiler
# may evaluate both sides of a select; it does not rely on floating-point traps.
set_source_files_properties (devices/PolySynth.cpp PROPERTIES
    COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:-fno-trapping-math>")
