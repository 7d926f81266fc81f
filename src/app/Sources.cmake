target_sources (tamberlo_core PRIVATE
    app/AudioDeviceStartup.cpp
    app/BrevoxaApp.cpp
    app/MainWindow.cpp)
target_sources (tamberlo_core PRIVATE
    app/AlertEngineNotices.cpp)
