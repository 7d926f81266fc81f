target_sources (tamberlo_bench PRIVATE
    devices/InstrumentBench.cpp
    devices/SynthBench.cpp)
target_sources (tamberlo_bench PRIVATE
    devices/DynamicsBench.cpp)
