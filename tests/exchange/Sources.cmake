target_sources (tamberlo_tests PRIVATE
    exchange/BrevoxaAudioProcessorPrintTest.cpp
    exchange/ImportJobTest.cpp
    exchange/LiveBounceTest.cpp
    exchange/OfflineMixdownTest.cpp
    exchange/StemExportTest.cpp)
set_source_files_properties (exchange/BrevoxaAudioProcessorPrintTest.cpp PROPERTIES
    COMPILE_DEFINITIONS TAMBERLO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
