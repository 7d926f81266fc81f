target_sources (tamberlo_gui PRIVATE
    look/SafeAlertWindow.cpp
    look/SafeWindowConstrainer.cpp)
