target_sources (tamberlo_bench PRIVATE
    reels/AutomationFileBench.cpp
    reels/ReelFilesBench.cpp
    reels/RecoveryCopyBench.cpp)
