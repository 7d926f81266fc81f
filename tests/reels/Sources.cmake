target_sources (tamberlo_tests PRIVATE
    reels/ReelNameTest.cpp)
