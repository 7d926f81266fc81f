# The JUCE modules are compiled once, into tamberlo_juce, and shared by the core
# library, the app, the tools, the tests and the benchmarks. The module targets
# are linked PRIVATE so their sources build here only; their definitions and
# include folders are re-exported so that our code sees the same configuration.

pkg_check_modules (TAMBERLO_CODECS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib libcurl)

add_library (tamberlo_juce STATIC cmake/TamberloJuce.cpp)

target_link_libraries (tamberlo_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_cryptography
        juce::juce_recommended_config_flags
    PUBLIC
        PkgConfig::TAMBERLO_CODECS)

target_compile_definitions (tamberlo_juce
    PRIVATE
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STANDALONE_APPLICATION=1
        JUCE_USE_CURL=1
        JUCE_WEB_BROWSER=0
        JUCE_ALSA=1
        JUCE_JACK=1
        JUCE_JACK_CLIENT_NAME="Tamberlo"
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_VST=0
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_LV2=0
        JUCE_USE_MP3AUDIOFORMAT=1
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# The framework is not ours to debug: no debug info, which halves its build time.
target_compile_options (tamberlo_juce PRIVATE -g0 -w)

# ThreadSanitizer sees a lock or a thread only in instrumented code, so the
# framework is built with it too; line tables (-g1) let its reports name the
# framework's lines. Whatever links the framework links the runtime.
if (TAMBERLO_TSAN)
    target_compile_options (tamberlo_juce PRIVATE -fsanitize=thread -g1)
    target_link_options (tamberlo_juce INTERFACE -fsanitize=thread)
endif()
set_target_properties (tamberlo_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)

target_compile_definitions (tamberlo_juce INTERFACE
    $<TARGET_PROPERTY:tamberlo_juce,COMPILE_DEFINITIONS>)
target_include_directories (tamberlo_juce SYSTEM INTERFACE
    $<TARGET_PROPERTY:tamberlo_juce,INCLUDE_DIRECTORIES>)
