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

    /** Keys that reach the window itself (nothing inside has the focus, as
        after a reel load replaced the editor) go to the editor's shortcuts. */
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;

    /** Sets the window over the main display's work area. */
    void fillMainDisplayWorkArea();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
