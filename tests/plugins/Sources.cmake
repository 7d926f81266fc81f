target_sources (tamberlo_tests PRIVATE
    plugins/KvlScannerTest.cpp
    plugins/PluginCatalogueTest.cpp
    plugins/PluginLoadCheckTest.cpp
    plugins/PluginManagerListTest.cpp
    plugins/PluginScanSupervisorTest.cpp
    plugins/SafePluginScannerTest.cpp
    plugins/ScanFailureReportTest.cpp
    plugins/UnscannedPluginFilesTest.cpp)

# The scanner program under test, and the folder of test plug-in bundles when
# the build has them; only these files see the paths.
add_dependencies (tamberlo_tests kvl_scanner)
set (scan_test_definitions TAMBERLO_KVL_SCANNER="$<TARGET_FILE:kvl_scanner>")
if (TAMBERLO_TEST_PLUGINS_DIR)
    add_dependencies (tamberlo_tests tamberlo_test_plugins)
    list (APPEND scan_test_definitions TAMBERLO_TEST_PLUGINS_DIR="${TAMBERLO_TEST_PLUGINS_DIR}")
endif()
set_source_files_properties (plugins/KvlScannerTest.cpp plugins/PluginLoadCheckTest.cpp
    plugins/SafePluginScannerTest.cpp
    PROPERTIES COMPILE_DEFINITIONS "${scan_test_definitions}")
