target_sources (tamberlo_gui_tests PRIVATE
    exchangescreens/ImportPanelTest.cpp)
