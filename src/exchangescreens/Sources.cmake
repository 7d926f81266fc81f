target_sources (tamberlo_gui PRIVATE
    exchangescreens/ImportPanel.cpp)
