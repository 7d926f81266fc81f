target_sources (tamberlo_gui_tests PRIVATE
    app/HandedFileTest.cpp
    app/LookSwitchTest.cpp
    app/MainAppMenuBarTest.cpp
    app/MainWindowTest.cpp
    app/QuitFlowTest.cpp
    app/ReelOpeningTest.cpp
    app/SingleInstanceTest.cpp
    app/UpdateCheckTest.cpp
    app/WindowManagerTest.cpp
    app/WindowPlacementTest.cpp
    app/X11EventPumpTest.cpp)
