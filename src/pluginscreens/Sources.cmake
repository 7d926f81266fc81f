target_sources (tamberlo_gui PRIVATE
    pluginscreens/AlertScanPrompts.cpp
    pluginscreens/PluginLibraryMenu.cpp
    pluginscreens/PluginListRow.cpp
    pluginscreens/PluginManagerApplyCallback.cpp
    pluginscreens/PluginManagerWindow.cpp
    pluginscreens/PluginManagerWindow_Folders.cpp)
