target_sources (tamberlo_gui PRIVATE
    app/AlertEngineNotices.cpp
    app/AudioDeviceStartup.cpp
    app/BrevoxaApp.cpp
    app/DeviceChannelWatch.cpp
    app/HandedFile.cpp
    app/HandedReelQueue.cpp
    app/JackGraphNudge.cpp
    app/JackMidiInput.cpp
    app/JackMidiStart.cpp
    app/MainAppMenuBar.cpp
    app/MainWindow.cpp
    app/QuitFlow.cpp
    app/QuitSaveThread.cpp
    app/QuitSignals.cpp
    app/ReelInWindow.cpp
    app/SingleInstance.cpp
    app/UpdateCheck.cpp
    app/X11EventPump.cpp
    app/X11WindowTitle.cpp)

# Takes the framework's X11 declarations, whose macros must reach no other file.
set_source_files_properties (app/X11EventPump.cpp app/X11WindowTitle.cpp PROPERTIES
    SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
