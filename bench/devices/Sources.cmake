target_sources (tamberlo_bench PRIVATE
    devices/DynamicsBench.cpp
    devices/EqModulatorBench.cpp
    devices/InstrumentBench.cpp
    devices/SynthBench.cpp
    devices/ReverbEchoBench.cpp)
