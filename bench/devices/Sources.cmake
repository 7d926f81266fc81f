target_sources (tamberlo_bench PRIVATE)
target_sources (tamberlo_bench PRIVATE devices/InstrumentBench.cpp)
