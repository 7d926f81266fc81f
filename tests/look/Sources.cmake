target_sources (tamberlo_gui_tests PRIVATE
    look/SafeWindowConstrainerTest.cpp)
