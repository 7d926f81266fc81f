target_sources (tamberlo_gui PRIVATE
    editor/BrevoxaAudioProcessorEditor.cpp
    editor/BrevoxaAudioProcessorEditor_Controls.cpp
    editor/BrevoxaAudioProcessorEditor_Layout.cpp
    editor/BrevoxaAudioProcessorEditor_Timer.cpp
    editor/DustCoverComponent.cpp
    editor/EditorLayout.cpp
    editor/MachineStatus.cpp
    editor/PunchWindow.cpp
    editor/ReelOpenQuestion.cpp
    editor/TapeStripComponent.cpp
    editor/ValueText.cpp)
