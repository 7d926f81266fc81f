target_sources (tamberlo_tests PRIVATE
    support/EngineFixture.cpp
    engine/BrevoxaAudioProcessorTest.cpp
    engine/BrevoxaAudioProcessorDefectsTest.cpp
    engine/TapeBiquadTest.cpp
    engine/TapeChannelTest.cpp
    engine/TapeTrackTest.cpp)
