target_sources (tamberlo_gui PRIVATE
    pluginscreens/AlertScanPrompts.cpp
    pluginscreens/EmptyRackSlot.cpp
    pluginscreens/InsertRackWindow.cpp
    pluginscreens/MasterInsertWindow.cpp
    pluginscreens/PluginEditorWindow.cpp
    pluginscreens/PluginLibraryMenu.cpp
    pluginscreens/PluginListRow.cpp
    pluginscreens/PluginManagerApplyCallback.cpp
    pluginscreens/PluginManagerWindow.cpp
    pluginscreens/PluginManagerWindow_Folders.cpp
    pluginscreens/PluginRackUnit.cpp
    pluginscreens/RackLayout.cpp
    pluginscreens/RackUnit.cpp
    pluginscreens/RouteInstrumentDialog.cpp
    pluginscreens/StudioRackComponent.cpp
    pluginscreens/TrackInsertWindow.cpp)
