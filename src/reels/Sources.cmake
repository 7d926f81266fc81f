target_sources (tamberlo_core PRIVATE
    reels/AutomationFile.cpp
    reels/AvailableMemory.cpp
    reels/DemoReelInstall.cpp
    reels/EngineFolders.cpp
    reels/MemoryBlockText.cpp
    reels/ReelBackup.cpp
    reels/ReelFiles.cpp
    reels/ReelLibrary.cpp
    reels/ReelName.cpp
    reels/SafeFileWrite.cpp
    reels/TrackWavFile.cpp
    reels/XmlReadGate.cpp)
