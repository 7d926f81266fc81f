target_sources (tamberlo_bench PRIVATE
    reels/AutomationFileBench.cpp)
target_sources (tamberlo_bench PRIVATE
    reels/ReelFilesBench.cpp)
