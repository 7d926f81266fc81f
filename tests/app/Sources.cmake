target_sources (tamberlo_device_tests PRIVATE
    app/AudioDeviceStartupTest.cpp
    app/BrevoxaAudioProcessorJackTest.cpp
    support/JackTestDevice.cpp)
