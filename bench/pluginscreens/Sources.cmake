# The plug-in manager's, library menus' and studio rack's benchmarks: the GUI
# library on a display.
add_executable (tamberlo_pluginscreens_bench editor/EditorBenchMain.cpp
    pluginscreens/PluginManagerBench.cpp pluginscreens/RackBench.cpp)
target_include_directories (tamberlo_pluginscreens_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries (tamberlo_pluginscreens_bench PRIVATE tamberlo_gui tamberlo_test_display
    benchmark::benchmark)
tamberlo_target_options (tamberlo_pluginscreens_bench GUI)
