target_sources (tamberlo_device_tests PRIVATE
    app/AudioDeviceStartupTest.cpp
    app/BrevoxaAudioProcessorJackTest.cpp
    app/DeviceChannelWatchTest.cpp
    app/JackMidiInputTest.cpp
    app/JackMidiStartTest.cpp
    support/EngineFixture.cpp
    support/JackTestDevice.cpp)
