target_sources (tamberlo_core PRIVATE
    reels/ReelName.cpp)
target_sources (tamberlo_core PRIVATE
    reels/ReelLibrary.cpp)
target_sources (tamberlo_core PRIVATE
    reels/AutomationFile.cpp)
target_sources (tamberlo_core PRIVATE
    reels/ReelFiles.cpp)
