target_sources (tamberlo_gui PRIVATE
    look/CustomLookAndFeel.cpp
    look/DetentedSlider.cpp
    look/FormatDisplayLook.cpp
    look/KestromButtonLook.cpp
    look/KestromTabLook.cpp
    look/LearnFrame.cpp
    look/MachineFonts.cpp
    look/MarkerLabelLook.cpp
    look/ModernLookAndFeel.cpp
    look/PictureDecoder.cpp
    look/RightClickSlider.cpp
    look/SafeAlertWindow.cpp
    look/SafeWindowConstrainer.cpp
    look/ThemeEditorWindow.cpp
    look/ToolWindow.cpp
    look/ValueText.cpp
    look/WindowHelpers.cpp)
