target_sources (tamberlo_gui PRIVATE
    app/AlertEngineNotices.cpp
    app/AudioDeviceStartup.cpp
    app/BrevoxaApp.cpp
    app/HandedFile.cpp
    app/JackMidiInput.cpp
    app/MainAppMenuBar.cpp
    app/MainWindow.cpp
    app/QuitFlow.cpp
    app/QuitSaveThread.cpp
    app/ReelInWindow.cpp
    app/SingleInstance.cpp
    app/UpdateCheck.cpp)
