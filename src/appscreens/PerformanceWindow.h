#pragma once

#include "look/SafeWindowConstrainer.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BrevoxaAudioProcessor;

/** "Performance Monitor": a small always-on-top tool window around a
    PerformanceContent. Escape or the close button deletes it. Message thread. */
class PerformanceWindow : public juce::DocumentWindow
{
public:
    /** Opens the window on the desktop in `look` (the editor's). */
    PerformanceWindow (BrevoxaAudioProcessor& engine, juce::LookAndFeel& look);
    ~PerformanceWindow() override;

    bool keyPressed (const juce::KeyPress& key) override;
    void closeButtonPressed() override;

private:
    SafeWindowConstrainer constrainer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceWindow)
};
