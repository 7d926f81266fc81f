target_sources (tamberlo_tests PRIVATE
    support/EngineFixture.cpp
    engine/BrevoxaAudioProcessorTest.cpp
    engine/TapeChannelTest.cpp)
