target_sources (tamberlo_gui PRIVATE
    taperoom/BackupThread.cpp
    taperoom/ConsoleBrowserLook.cpp
    taperoom/TapeRoomComponent.cpp
    taperoom/TapeRoomComponent_Dialogs.cpp)
