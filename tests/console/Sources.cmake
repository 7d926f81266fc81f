target_sources (tamberlo_gui_tests PRIVATE
    console/ChannelStripComponentTest.cpp
    console/ConsoleLayoutTest.cpp
    console/ConsoleScreenshotsTest.cpp
    console/StripRoutingTest.cpp
    console/StudioConsoleComponentTest.cpp
    support/TestAudioDeviceType.cpp)
