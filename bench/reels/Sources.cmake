target_sources (tamberlo_bench PRIVATE
    reels/AutomationFileBench.cpp
    reels/DemoReelBench.cpp
    reels/RecoveryCopyBench.cpp
    reels/ReelBackupBench.cpp
    reels/ReelFilesBench.cpp
    reels/TapeListingBench.cpp)
