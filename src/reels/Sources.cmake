target_sources (tamberlo_core PRIVATE
    reels/ReelName.cpp)
