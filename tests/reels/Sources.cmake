target_sources (tamberlo_tests PRIVATE
    reels/AutomationFileTest.cpp
    reels/DemoReelInstallTest.cpp
    reels/MemoryBlockTextTest.cpp
    reels/ReelFilesTest.cpp
    reels/ReelLibraryTest.cpp
    reels/ReelNameTest.cpp
    reels/XmlReadGateTest.cpp)
