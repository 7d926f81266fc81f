target_sources (tamberlo_gui PRIVATE
    exchangescreens/ExportPanel.cpp
    exchangescreens/ImportPanel.cpp
    exchangescreens/OfflineExportThread.cpp
    exchangescreens/OfflineStemExportThread.cpp)
