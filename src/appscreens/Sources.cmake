target_sources (tamberlo_gui PRIVATE
    appscreens/AboutPanel.cpp
    appscreens/AudioTab.cpp
    appscreens/ClickTab.cpp
    appscreens/CreditsPanel.cpp
    appscreens/InfoPanelStyle.cpp
    appscreens/PerformanceContent.cpp
    appscreens/PerformanceWindow.cpp
    appscreens/SafeAudioSetupWindow.cpp
    appscreens/SettingsPanel.cpp
    appscreens/SettingsStyles.cpp
    appscreens/ShortcutsTab.cpp
    appscreens/SystemTab.cpp)
