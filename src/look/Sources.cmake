target_sources (tamberlo_gui PRIVATE
    look/CustomLookAndFeel.cpp
    look/DetentedSlider.cpp
    look/FormatDisplayLook.cpp
    look/KestromButtonLook.cpp
    look/MarkerLabelLook.cpp
    look/ModernLookAndFeel.cpp
    look/RightClickSlider.cpp
    look/SafeAlertWindow.cpp
    look/SafeWindowConstrainer.cpp)
