target_sources (tamberlo_gui PRIVATE
    pluginscreens/AlertScanPrompts.cpp)
