target_sources (tamberlo_bench PRIVATE
    engine/EngineBench.cpp
    engine/TapeTrackBench.cpp
    engine/TapeTransportBench.cpp
    engine/ClickBench.cpp)
