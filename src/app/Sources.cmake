target_sources (tamberlo_gui PRIVATE
    app/AlertEngineNotices.cpp
    app/AudioDeviceStartup.cpp
    app/BlankMachineEditor.cpp
    app/BrevoxaApp.cpp
    app/JackMidiInput.cpp
    app/MainWindow.cpp)
