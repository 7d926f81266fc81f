target_sources (tamberlo_gui PRIVATE
    taperoom/BackupThread.cpp
    taperoom/TapeRoomComponent.cpp)
