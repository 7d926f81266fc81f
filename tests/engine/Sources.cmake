target_sources (tamberlo_tests PRIVATE
    support/EngineFixture.cpp
    engine/BrevoxaAudioProcessorDefectsTest.cpp
    engine/BrevoxaAudioProcessorTest.cpp
    engine/ParameterLayoutTest.cpp
    engine/TapeBiquadTest.cpp
    engine/TapeChannelTest.cpp
    engine/TapeTrackTest.cpp
    engine/TapeTransportTest.cpp)
target_sources (tamberlo_tests PRIVATE
    engine/BrevoxaAudioProcessorNoticesTest.cpp
    engine/BrevoxaAudioProcessorTransportTest.cpp
    engine/EnginePostBoxTest.cpp
    engine/SoundVoiceTest.cpp)
target_sources (tamberlo_tests PRIVATE
    engine/BrevoxaAudioProcessorCallbackTest.cpp
    engine/BrevoxaAudioProcessorDeviceTest.cpp)
target_sources (tamberlo_tests PRIVATE
    engine/BrevoxaAudioProcessorLanesTest.cpp)
# Reel folder: slots
target_sources (tamberlo_tests PRIVATE
    engine/BrevoxaAudioProcessorReelTest.cpp)
