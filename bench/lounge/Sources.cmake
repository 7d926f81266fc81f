target_sources (tamberlo_bench PRIVATE
    lounge/LoungeBench.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/LoopbackServer.cpp)
