#pragma once

#include "look/ToolWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class BrevoxaAudioProcessor;

/** The audio device window: the framework's device selector (MIDI inputs and
    output shown) on the engine's device manager, 500 x 520 and kept on the
    main display. Closing it stores the manager's state in
    audio_device_settings.xml, which start-up reads back, before the window
    goes. Shows itself at once; the caller keeps no ownership. Message thread. */
class SafeAudioSetupWindow : public ToolWindow
{
public:
    static constexpr int windowWidth = 500, windowHeight = 520;
    static constexpr const char* settingsFileName = "audio_device_settings.xml";

    SafeAudioSetupWindow (BrevoxaAudioProcessor& engine, juce::LookAndFeel& look);
    ~SafeAudioSetupWindow() override;

    /** Called once the window has been closed, before its deletion is posted. */
    std::function<void()> onClose;

    /** Writes the manager's state when it has one; a result naming the file and
        the reason when that fails, ok when there was nothing to write. */
    static juce::Result saveDeviceState (BrevoxaAudioProcessor& engine);

    void closeButtonPressed() override;

private:
    BrevoxaAudioProcessor& engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SafeAudioSetupWindow)
};
