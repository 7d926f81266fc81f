target_sources (tamberlo_gui_tests PRIVATE
    loungescreens/LoungeRoomComponentTest.cpp)
