target_sources (tamberlo_gui_tests PRIVATE
    taperoom/ConsoleBrowserLookTest.cpp
    taperoom/TapeRoomComponentTest.cpp)
