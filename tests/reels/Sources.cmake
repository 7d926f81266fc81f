target_sources (tamberlo_tests PRIVATE
    reels/ReelNameTest.cpp)
target_sources (tamberlo_tests PRIVATE
    reels/ReelLibraryTest.cpp)
target_sources (tamberlo_tests PRIVATE
    reels/AutomationFileTest.cpp)
target_sources (tamberlo_tests PRIVATE
    reels/ReelFilesTest.cpp)
