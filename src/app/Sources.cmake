target_sources (tamberlo_gui PRIVATE
    app/AboutPanel.cpp
    app/AlertEngineNotices.cpp
    app/AudioDeviceStartup.cpp
    app/AudioTab.cpp
    app/BrevoxaApp.cpp
    app/ClickTab.cpp
    app/CreditsPanel.cpp
    app/HandedFile.cpp
    app/InfoPanelStyle.cpp
    app/JackMidiInput.cpp
    app/MainAppMenuBar.cpp
    app/MainWindow.cpp
    app/PerformanceContent.cpp
    app/PerformanceWindow.cpp
    app/ProjectAddresses.cpp
    app/QuitFlow.cpp
    app/QuitSaveThread.cpp
    app/ReelInWindow.cpp
    app/SafeAudioSetupWindow.cpp
    app/SettingsPanel.cpp
    app/SettingsStyles.cpp
    app/ShortcutsTab.cpp
    app/SingleInstance.cpp
    app/SystemTab.cpp
    app/UpdateCheck.cpp)

# Project addresses: build settings, each overridable by its environment variable.
set (TAMBERLO_SERVICE_URL "" CACHE STRING "The project's web service (https), empty for none")
set (TAMBERLO_FEEDBACK_ADDRESS "" CACHE STRING "The feedback mail address, empty for none")
set_source_files_properties (app/ProjectAddresses.cpp PROPERTIES COMPILE_DEFINITIONS
    "TAMBERLO_SERVICE_URL=\"${TAMBERLO_SERVICE_URL}\";TAMBERLO_FEEDBACK_ADDRESS=\"${TAMBERLO_FEEDBACK_ADDRESS}\"")
