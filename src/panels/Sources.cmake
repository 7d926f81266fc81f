target_sources (tamberlo_gui PRIVATE
    panels/BuiltInEffectEditor.cpp
    panels/BuiltInEffectEditor_Content.cpp
    panels/BuiltInEffectEditor_Face.cpp
    panels/BuiltInPresets.cpp
    panels/EffectPanelGeometry.cpp
    panels/EffectPanelText.cpp
    panels/EmbeddedInstrumentKeyboard.cpp
    panels/InstrumentScalingWrapper.cpp
    panels/InstrumentWindowSizing.cpp
    panels/InteractiveEQDisplay.cpp
    panels/InternalEffectWindow.cpp
    panels/InternalInstrumentWindow.cpp
    panels/PanelKnobs.cpp
    panels/PanelLearnMode.cpp
    panels/PlainInstrumentFace.cpp)
