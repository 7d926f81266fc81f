target_sources (tamberlo_bench PRIVATE
    devices/SynthBench.cpp)
