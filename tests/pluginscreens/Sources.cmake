target_sources (tamberlo_gui_tests PRIVATE
    pluginscreens/InsertRackWindowTest.cpp
    pluginscreens/PluginEditorWindowTest.cpp
    pluginscreens/PluginLibraryMenuTest.cpp
    pluginscreens/PluginListRowTest.cpp
    pluginscreens/PluginManagerWindowTest.cpp
    pluginscreens/PluginRackUnitTest.cpp
    pluginscreens/PluginScreenshotsTest.cpp
    pluginscreens/RackLayoutTest.cpp
    pluginscreens/StudioRackComponentTest.cpp)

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

# The racks' tests host our plug-ins where this build made them.
add_dependencies (tamberlo_gui_tests tamberlo_test_plugins)
set_source_files_properties (pluginscreens/InsertRackWindowTest.cpp
    pluginscreens/PluginScreenshotsTest.cpp pluginscreens/StudioRackComponentTest.cpp
    PROPERTIES COMPILE_DEFINITIONS
    "TAMBERLO_TEST_SINE_VST3=\"$<TARGET_FILE:TamberloTestSine_VST3>\";TAMBERLO_TEST_LATENCY_VST3=\"$<TARGET_FILE:TamberloTestLatency_VST3>\"")
