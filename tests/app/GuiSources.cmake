target_sources (tamberlo_gui_tests PRIVATE
    app/AudioTabTest.cpp
    app/ClickTabTest.cpp
    app/HandedFileTest.cpp
    app/InformationPanelsTest.cpp
    app/MainAppMenuBarTest.cpp
    app/QuitFlowTest.cpp
    app/ReelOpeningTest.cpp
    app/SettingsPanelTest.cpp
    app/ShortcutsTabTest.cpp
    app/SystemTabTest.cpp
    app/UpdateCheckTest.cpp)
