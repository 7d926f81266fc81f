target_sources (tamberlo_gui PRIVATE
    taperoom/TapeRoomComponent.cpp)
