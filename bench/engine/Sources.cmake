target_sources (tamberlo_bench PRIVATE
    engine/ClickBench.cpp
    engine/EngineBench.cpp
    engine/TapeTrackBench.cpp
    engine/TapeTransportBench.cpp)
