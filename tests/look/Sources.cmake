target_sources (tamberlo_gui_tests PRIVATE
    look/CachedDrawingTest.cpp
    look/ColourContrastTest.cpp
    look/CustomLookAndFeelTest.cpp
    look/DesktopScaleTest.cpp
    look/FileChooserLookTest.cpp
    look/FocusLockButtonTest.cpp
    look/FrameTickerTest.cpp
    look/HardwareLooksTest.cpp
    look/MachineFontsTest.cpp
    look/ModalQueueTest.cpp
    look/ModernLookAndFeelTest.cpp
    look/PicturesTest.cpp
    look/SafeWindowConstrainerTest.cpp
    look/ControlContrastTest.cpp
    look/ScaledPictureTest.cpp
    look/TextContrastSweepTest.cpp
    look/TextsOnScreenTest.cpp
    look/ThemeEditorWindowTest.cpp
    look/ToolWindowTest.cpp
    look/ValueSlidersTest.cpp
    look/ValueTextTest.cpp
    look/WindowHelpersTest.cpp
    ${PROJECT_SOURCE_DIR}/tools/picture_maker/Pictures.cpp)
target_include_directories (tamberlo_gui_tests PRIVATE ${PROJECT_SOURCE_DIR}/tools)

# The fonts once more on a machine where the framework finds no font at all.
set (no_fonts "${CMAKE_CURRENT_BINARY_DIR}/no-fonts")
file (MAKE_DIRECTORY "${no_fonts}")
add_test (NAME MachineFonts.WithoutInstalledFonts
    COMMAND tamberlo_gui_tests --gtest_filter=MachineFonts.*)
set_tests_properties (MachineFonts.WithoutInstalledFonts PROPERTIES
    LABELS gui ENVIRONMENT "JUCE_FONT_PATH=${no_fonts}")
