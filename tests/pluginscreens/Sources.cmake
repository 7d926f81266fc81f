target_sources (tamberlo_gui_tests PRIVATE
    pluginscreens/PluginLibraryMenuTest.cpp
    pluginscreens/PluginManagerWindowTest.cpp)

# The manager's scan of our plug-ins runs our scanner on the bundles this
# build makes; only this file sees the paths.
add_dependencies (tamberlo_gui_tests kvl_scanner)
set (manager_test_definitions TAMBERLO_KVL_SCANNER="$<TARGET_FILE:kvl_scanner>")
if (TAMBERLO_TEST_PLUGINS_DIR)
    add_dependencies (tamberlo_gui_tests tamberlo_test_plugins)
    list (APPEND manager_test_definitions
        TAMBERLO_TEST_PLUGINS_DIR="${TAMBERLO_TEST_PLUGINS_DIR}")
endif()
set_source_files_properties (pluginscreens/PluginManagerWindowTest.cpp
    PROPERTIES COMPILE_DEFINITIONS "${manager_test_definitions}")
