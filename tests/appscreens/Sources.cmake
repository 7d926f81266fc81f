target_sources (tamberlo_gui_tests PRIVATE
    appscreens/AudioTabTest.cpp
    appscreens/ClickTabTest.cpp
    appscreens/InformationPanelsTest.cpp
    appscreens/SettingsPanelTest.cpp
    appscreens/ShortcutsTabTest.cpp
    appscreens/SystemTabTest.cpp)
