target_sources (tamberlo_gui_tests PRIVATE
    editor/BrevoxaAudioProcessorEditorTest.cpp
    editor/BrevoxaAudioProcessorEditor_CommandsTest.cpp
    editor/BrevoxaAudioProcessorEditor_ControlsTest.cpp
    editor/BrevoxaAudioProcessorEditor_MouseTest.cpp
    editor/BrevoxaAudioProcessorEditor_OverlaysTest.cpp
    editor/BrevoxaAudioProcessorEditor_PaintTest.cpp
    editor/BrevoxaAudioProcessorEditor_TimerTest.cpp
    editor/BrevoxaAudioProcessorEditor_ValueEntryTest.cpp
    editor/DustCoverComponentTest.cpp
    editor/MachineGeometryTest.cpp
    editor/MachineStatusTest.cpp
    editor/PunchWindowTest.cpp
    editor/TapeStripComponentTest.cpp
    editor/ValueTextTest.cpp
    support/AllocationGuard.cpp
    support/EngineFixture.cpp)
