#pragma once

#include "look/ToolWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BrevoxaAudioProcessor;

/** "Performance Monitor": a small tool window around a PerformanceContent.
    Message thread. */
class PerformanceWindow : public ToolWindow
{
public:
    /** Opens the window on the desktop in `look` (the editor's). */
    PerformanceWindow (BrevoxaAudioProcessor& engine, juce::LookAndFeel& look);
    ~PerformanceWindow() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceWindow)
};
