target_sources (tamberlo_tests PRIVATE
    support/EngineFixture.cpp
    engine/BrevoxaAudioProcessorCallbackTest.cpp
    engine/BrevoxaAudioProcessorDefectsTest.cpp
    engine/BrevoxaAudioProcessorDeviceTest.cpp
    engine/BrevoxaAudioProcessorLanesTest.cpp
    engine/BrevoxaAudioProcessorNoticesTest.cpp
    engine/BrevoxaAudioProcessorReelTest.cpp
    engine/BrevoxaAudioProcessorTest.cpp
    engine/BrevoxaAudioProcessorTransportTest.cpp
    engine/EnginePostBoxTest.cpp
    engine/ParameterLayoutTest.cpp
    engine/SoundVoiceTest.cpp
    engine/TapeBiquadTest.cpp
    engine/TapeChannelTest.cpp
    engine/TapeTrackBankTest.cpp
    engine/TapeTrackTest.cpp
    engine/TapeTransportTest.cpp)
