#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrevoxaAudioProcessor;

/** The application's one document window: native title bar, resizable, filling
    the main display's work area, holding the engine's editor. Message thread. */
class MainWindow : public juce::DocumentWindow
{
public:
    MainWindow (const juce::String& title, BrevoxaAudioProcessor& engine);

    void closeButtonPressed() override;
    void minimisationStateChanged (bool isNowMinimised) override;

    /** Sets the window over the main display's work area. */
    void fillMainDisplayWorkArea();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
