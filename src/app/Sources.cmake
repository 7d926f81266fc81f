target_sources (tamberlo_gui PRIVATE
    app/AlertEngineNotices.cpp
    app/AudioDeviceStartup.cpp
    app/BrevoxaApp.cpp
    app/MainWindow.cpp)
