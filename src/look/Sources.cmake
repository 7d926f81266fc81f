target_sources (tamberlo_gui PRIVATE
    look/AlertParts.cpp
    look/CachedDrawing.cpp
    look/CustomLookAndFeel.cpp
    look/DesktopScale.cpp
    look/DetentedSlider.cpp
    look/FileChooserParts.cpp
    look/FocusLockButton.cpp
    look/FormatDisplayLook.cpp
    look/FrameTicker.cpp
    look/KestromButtonLook.cpp
    look/KestromTabLook.cpp
    look/KeySign.cpp
    look/KeyboardStrip.cpp
    look/LearnFrame.cpp
    look/LookSwitch.cpp
    look/MachineFonts.cpp
    look/ModalQueue.cpp
    look/MarkerLabelLook.cpp
    look/ModernLookAndFeel.cpp
    look/OwnedWindows.cpp
    look/PictureDecoder.cpp
    look/Question.cpp
    look/RackButtonLook.cpp
    look/RhythmButtonLook.cpp
    look/RhythmLCDLook.cpp
    look/RightClickSlider.cpp
    look/RunningJob.cpp
    look/SafeAlertWindow.cpp
    look/ScaledPicture.cpp
    look/SafeWindowConstrainer.cpp
    look/ThemeEditorWindow.cpp
    look/ToolWindow.cpp
    look/ValueText.cpp
    look/WindowHelpers.cpp)
# Xlib's macros (KeyPress, None, Status, ...) stay in the files that talk to the X server;
# GLib's headers (dconf's library) in the one that reads the desktop's scale.
set_source_files_properties (look/OwnedWindows.cpp PROPERTIES
    SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
set_source_files_properties (look/DesktopScale.cpp PROPERTIES
    SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON
    INCLUDE_DIRECTORIES "${TAMBERLO_DCONF_INCLUDE_DIRS}")
