target_sources (tamberlo_gui PRIVATE
    editor/BrevoxaAudioProcessorEditor.cpp
    editor/BrevoxaAudioProcessorEditor_Commands.cpp
    editor/BrevoxaAudioProcessorEditor_Controls.cpp
    editor/BrevoxaAudioProcessorEditor_Layout.cpp
    editor/BrevoxaAudioProcessorEditor_Mouse.cpp
    editor/BrevoxaAudioProcessorEditor_Paint.cpp
    editor/BrevoxaAudioProcessorEditor_Timer.cpp
    editor/DustCoverComponent.cpp
    editor/EditorLayout.cpp
    editor/MachineGeometry.cpp
    editor/MachinePictures.cpp
    editor/MachineStatus.cpp
    editor/PunchWindow.cpp
    editor/ReelOpenQuestion.cpp
    editor/SettingsFiles.cpp
    editor/TapeStripComponent.cpp
    editor/ValueText.cpp)
