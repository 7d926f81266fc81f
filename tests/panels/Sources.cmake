target_sources (tamberlo_gui_tests PRIVATE
    panels/BuiltInKeyboardEditorTest.cpp
    panels/BuiltInPresetsTest.cpp
    panels/BuiltInRhythmEditorTest.cpp
    panels/BuiltInTannerinEditorTest.cpp
    panels/DrumPadsTest.cpp
    panels/EffectPanelTest.cpp
    panels/EmbeddedInstrumentKeyboardTest.cpp
    panels/InstrumentWindowTest.cpp
    panels/InteractiveEQDisplayTest.cpp
    panels/PanelKnobsTest.cpp
    panels/PanelLooksTest.cpp
    panels/PanelScreenshotsTest.cpp
    panels/RhythmPanelGeometryTest.cpp
    panels/RhythmScreenshotsTest.cpp
    panels/SlideGateTest.cpp
    panels/SlideKeyboardTest.cpp
    panels/SlidePanelGeometryTest.cpp
    panels/SynthPanelTest.cpp
    panels/TannerinBreakoutTest.cpp)
set_source_files_properties (panels/BuiltInPresetsTest.cpp panels/BuiltInTannerinEditorTest.cpp
    panels/BuiltInKeyboardEditorTest.cpp panels/BuiltInRhythmEditorTest.cpp
    panels/SynthPanelTest.cpp PROPERTIES
    COMPILE_DEFINITIONS TAMBERLO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
