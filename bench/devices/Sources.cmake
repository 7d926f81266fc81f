target_sources (tamberlo_bench PRIVATE
    devices/InstrumentBench.cpp
    devices/SynthBench.cpp
    devices/ReverbEchoBench.cpp)
