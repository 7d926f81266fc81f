target_sources (tamberlo_tests PRIVATE
    support/EngineFixture.cpp
    engine/BrevoxaAudioProcessorTest.cpp)
target_sources (tamberlo_tests PRIVATE
    engine/ParameterLayoutTest.cpp
    engine/TapeTransportTest.cpp)
