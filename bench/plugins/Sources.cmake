target_sources (tamberlo_bench PRIVATE
    plugins/PluginScanBench.cpp)

add_dependencies (tamberlo_bench kvl_scanner)
set (scan_bench_definitions TAMBERLO_KVL_SCANNER="$<TARGET_FILE:kvl_scanner>")
if (TAMBERLO_TEST_PLUGINS_DIR)
    add_dependencies (tamberlo_bench tamberlo_test_plugins)
    list (APPEND scan_bench_definitions TAMBERLO_TEST_PLUGINS_DIR="${TAMBERLO_TEST_PLUGINS_DIR}")
endif()
set_source_files_properties (plugins/PluginScanBench.cpp
    PROPERTIES COMPILE_DEFINITIONS "${scan_bench_definitions}")
