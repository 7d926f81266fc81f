target_sources (tamberlo_core PRIVATE
    plugins/BlockedPluginsFile.cpp
    plugins/PluginCatalogue.cpp
    plugins/PluginLibraryGroups.cpp
    plugins/PluginLoadCheck.cpp
    plugins/PluginManagerEntry.cpp
    plugins/PluginManagerList.cpp
    plugins/PluginScanSupervisor.cpp
    plugins/SafePluginScanner.cpp
    plugins/ScanFailureReport.cpp
    plugins/ScannerCopy.cpp
    plugins/ScanProcess.cpp
    plugins/ScanProtocol.cpp
    plugins/UnscannedPluginFiles.cpp)
