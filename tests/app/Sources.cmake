target_sources (tamberlo_device_tests PRIVATE
    support/JackTestDevice.cpp
    app/AudioDeviceStartupTest.cpp)
target_sources (tamberlo_device_tests PRIVATE
    app/BrevoxaAudioProcessorJackTest.cpp)
