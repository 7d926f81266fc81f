target_sources (tamberlo_gui_tests PRIVATE
    panels/BuiltInPresetsTest.cpp
    panels/EffectPanelTest.cpp
    panels/EmbeddedInstrumentKeyboardTest.cpp
    panels/InstrumentWindowTest.cpp
    panels/InteractiveEQDisplayTest.cpp
    panels/PanelKnobsTest.cpp
    panels/PanelLooksTest.cpp
    panels/PanelScreenshotsTest.cpp
    panels/SynthPanelTest.cpp)
set_source_files_properties (panels/BuiltInPresetsTest.cpp panels/SynthPanelTest.cpp PROPERTIES
    COMPILE_DEFINITIONS TAMBERLO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
