target_sources (tamberlo_bench PRIVATE
    devices/DynamicsBench.cpp
    devices/EqModulatorBench.cpp
    devices/InstrumentBench.cpp
    devices/ReverbEchoBench.cpp
    devices/SynthBench.cpp)
