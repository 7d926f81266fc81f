target_sources (tamberlo_tests PRIVATE
    resources/TamberloResourcesTest.cpp)
