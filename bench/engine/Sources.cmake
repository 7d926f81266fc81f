target_sources (tamberlo_bench PRIVATE
    engine/EngineBench.cpp)
target_sources (tamberlo_bench PRIVATE
    engine/TapeTransportBench.cpp)
