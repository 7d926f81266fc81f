target_sources (tamberlo_tests PRIVATE
    engine/AutoSaveThreadTest.cpp
    engine/BrevoxaAudioProcessorAutomationTest.cpp
    engine/BrevoxaAudioProcessorCallbackTest.cpp
    engine/BrevoxaAudioProcessorClickTest.cpp
    engine/BrevoxaAudioProcessorDefectsTest.cpp
    engine/BrevoxaAudioProcessorDeviceTest.cpp
    engine/BrevoxaAudioProcessorEffectsTest.cpp
    engine/BrevoxaAudioProcessorLanesTest.cpp
    engine/BrevoxaAudioProcessorMidiClockTest.cpp
    engine/BrevoxaAudioProcessorMidiIntakeTest.cpp
    engine/BrevoxaAudioProcessorMidiLearnTest.cpp
    engine/BrevoxaAudioProcessorNoticesTest.cpp
    engine/BrevoxaAudioProcessorLifecycleTest.cpp
    engine/BrevoxaAudioProcessorRackStateTest.cpp
    engine/BrevoxaAudioProcessorReelTest.cpp
    engine/BrevoxaAudioProcessorSlotsTest.cpp
    engine/BrevoxaAudioProcessorTest.cpp
    engine/BrevoxaAudioProcessorTransportTest.cpp
    engine/EnginePostBoxTest.cpp
    engine/MusicalTypingTest.cpp
    engine/ParameterLayoutTest.cpp
    engine/ProjectAddressesTest.cpp
    engine/SoundVoiceTest.cpp
    engine/TypedNotesTest.cpp
    engine/tape/TapeChannelTest.cpp
    engine/tape/TapeModelTest.cpp
    engine/tape/TapePagesTest.cpp
    engine/tape/TapePeaksTest.cpp
    engine/tape/TapeTrackBankTest.cpp
    engine/tape/TapeTrackTest.cpp
    engine/TapeSoundGoldenTest.cpp
    engine/tape/TapeTransportTest.cpp
    support/EngineFixture.cpp
    support/GoldenAudio.cpp)

# The model's lane types only pass between inlined functions of one file.
set_source_files_properties (engine/tape/TapeModelTest.cpp PROPERTIES COMPILE_OPTIONS -Wno-psabi)

# Names local to these files collide with another test file's; each is
# compiled on its own until they get names of their own.
set_source_files_properties (
    engine/BrevoxaAudioProcessorDeviceTest.cpp
    engine/BrevoxaAudioProcessorMidiLearnTest.cpp
    engine/BrevoxaAudioProcessorReelTest.cpp
    engine/BrevoxaAudioProcessorTransportTest.cpp
    engine/TapeSoundGoldenTest.cpp
    engine/tape/TapeTrackBankTest.cpp
    engine/tape/TapeTrackTest.cpp
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
