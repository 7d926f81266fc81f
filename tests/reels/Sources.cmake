target_sources (tamberlo_tests PRIVATE
    reels/AutomationFileTest.cpp
    reels/DefectMapReaderTest.cpp
    reels/DemoReelInstallTest.cpp
    reels/MemoryBlockTextTest.cpp
    reels/ReelBackupTest.cpp
    reels/ReelCrashSafetyTest.cpp
    reels/ReelFilesTest.cpp
    reels/ReelLibraryTest.cpp
    reels/ReelNameTest.cpp
    reels/SafeFileWriteTest.cpp
    reels/SaveFailureTest.cpp
    reels/SettingsWriterTest.cpp
    reels/TapeInfoTest.cpp
    reels/TapeRoomFilesTest.cpp
    reels/XmlReadGateTest.cpp)
# The crash-safety test kills the saver tool that this build made.
set_source_files_properties (reels/ReelCrashSafetyTest.cpp PROPERTIES
    COMPILE_DEFINITIONS "TAMBERLO_REEL_SAVER=\"$<TARGET_FILE:reel_saver>\"")
add_dependencies (tamberlo_tests reel_saver)
