target_sources (tamberlo_core PRIVATE
    app/AlertEngineNotices.cpp
    app/AudioDeviceStartup.cpp
    app/BrevoxaApp.cpp
    app/MainWindow.cpp)
