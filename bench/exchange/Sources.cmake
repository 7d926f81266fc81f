target_sources (tamberlo_bench PRIVATE
    exchange/ImportBench.cpp
    exchange/MixdownBench.cpp)
