target_sources (tamberlo_core PRIVATE
    reels/AutomationFile.cpp
    reels/EngineFolders.cpp
    reels/MemoryBlockText.cpp
    reels/ReelFiles.cpp
    reels/ReelLibrary.cpp
    reels/ReelName.cpp
    reels/TrackWavFile.cpp)
