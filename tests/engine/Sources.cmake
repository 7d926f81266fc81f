target_sources (tamberlo_tests PRIVATE
    engine/AliveGuardTest.cpp
    engine/AutomationLanesTest.cpp
    engine/AutoSaveThreadTest.cpp
    engine/BrevoxaAudioProcessorCallbackTest.cpp
    engine/BrevoxaAudioProcessorDeviceTest.cpp
    engine/BrevoxaAudioProcessorLanesTest.cpp
    engine/BrevoxaAudioProcessorLifecycleTest.cpp
    engine/BrevoxaAudioProcessorMidiIntakeTest.cpp
    engine/BrevoxaAudioProcessorNoticesTest.cpp
    engine/BrevoxaAudioProcessorRackStateTest.cpp
    engine/BrevoxaAudioProcessorReelTest.cpp
    engine/PendingReelLoadTest.cpp
    engine/BrevoxaAudioProcessorSlotEditsTest.cpp
    engine/BrevoxaAudioProcessorTest.cpp
    engine/BrevoxaAudioProcessorTransportTest.cpp
    engine/ClickTrackTest.cpp
    engine/ConsoleMixTest.cpp
    engine/EnginePostBoxTest.cpp
    engine/RenderFileWriterTest.cpp
    engine/RenderFileTest.cpp
    engine/RenderHoldsTest.cpp
    engine/MidiClockOutTest.cpp
    engine/MidiLearnTest.cpp
    engine/KeyboardNoteQueueTest.cpp
    engine/MusicalTypingTest.cpp
    engine/ParameterLayoutTest.cpp
    engine/ProjectAddressesTest.cpp
    engine/RingCopyTest.cpp
    engine/SlotRackTest.cpp
    engine/SlotRack_CallbackTest.cpp
    engine/SoundVoiceTest.cpp
    engine/SpeedRampTest.cpp
    engine/TapeSectionTest.cpp
    engine/TapeSoundGoldenTest.cpp
    engine/TransportTest.cpp
    engine/TypedNotesTest.cpp
    engine/tape/TapeChannelTest.cpp
    engine/tape/TapeModelTest.cpp
    engine/tape/TapePagesTest.cpp
    engine/tape/TapePeaksTest.cpp
    engine/tape/TapeTrackBankTest.cpp
    engine/tape/TapeTrackTest.cpp
    engine/tape/TapeTransportTest.cpp
    engine/tape/WaveformPeakCacheTest.cpp
    support/EngineFixture.cpp
    support/GoldenAudio.cpp)

# The model's lane types only pass between inlined functions of one file.
set_source_files_properties (engine/tape/TapeModelTest.cpp PROPERTIES COMPILE_OPTIONS -Wno-psabi)

# Names local to these files collide with another test file's; each is
# compiled on its own until they get names of their own.
set_source_files_properties (
    engine/BrevoxaAudioProcessorDeviceTest.cpp
    engine/BrevoxaAudioProcessorReelTest.cpp
    engine/BrevoxaAudioProcessorTransportTest.cpp
    engine/MidiLearnTest.cpp
    engine/TapeSoundGoldenTest.cpp
    engine/tape/TapeTrackBankTest.cpp
    engine/tape/TapeTrackTest.cpp
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
