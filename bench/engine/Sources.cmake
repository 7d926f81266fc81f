target_sources (tamberlo_bench PRIVATE
    engine/ClickBench.cpp
    engine/EngineBench.cpp
    engine/tape/TapeTrackBench.cpp
    engine/tape/TapeTransportBench.cpp)
