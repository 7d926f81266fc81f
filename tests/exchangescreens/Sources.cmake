target_sources (tamberlo_gui_tests PRIVATE
    exchangescreens/ExportPanelTest.cpp
    exchangescreens/ImportPanelTest.cpp)
